# Installs the build into a scratch prefix and checks that both programs and
# both manual pages land where a Linux user looks for them.
#   cmake -DBINARY_DIR=... -DPREFIX=... -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
include(GNUInstallDirs)
foreach(f ${CMAKE_INSTALL_BINDIR}/tolva ${CMAKE_INSTALL_BINDIR}/veltran
          ${CMAKE_INSTALL_MANDIR}/man1/tolva.1 ${CMAKE_INSTALL_MANDIR}/man1/veltran.1)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/${CMAKE_INSTALL_BINDIR}/tolva --version
                RESULT_VARIABLE status OUTPUT_VARIABLE version)
if(NOT status EQUAL 0 OR NOT version MATCHES "1\\.21")
  message(FATAL_ERROR "the installed tolva does not run: ${status} ${version}")
endif()
file(REMOVE_RECURSE ${PREFIX})
