# Run by CPack on the staging tree of the Debian package, after the install
# rules have put every file in place and before the package is made: gives
# the files the form Debian installs them in, whatever rule brought them.
#   - manual pages gzip -9n (no name, no time stamp: the same bytes on
#     every build, as Debian's own tools make them);
#   - the Debian changelog, which a binary package must carry.

find_program(GZIP gzip REQUIRED)
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})

file(GLOB_RECURSE pages ${root}/share/man/*.[1-9])
if(NOT pages)
  message(FATAL_ERROR "no manual page in ${root}/share/man")
endif()
foreach(page ${pages})
  execute_process(COMMAND ${GZIP} -9nf ${page} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${page} failed: ${status}")
  endif()
endforeach()

# A package built from the sources is Debian's "native" kind, whose
# changelog is changelog.gz.  Its one entry names the version; the date is
# the build's (SOURCE_DATE_EPOCH, when set, makes it repeatable).
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(doc ${root}/share/doc/${CPACK_PACKAGE_NAME})
file(WRITE ${doc}/changelog
  "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n"
  "\n"
  "  * Built from the KEST ${CPACK_PACKAGE_VERSION} sources with CPack.\n"
  "\n"
  " -- ${CPACK_PACKAGE_CONTACT}  ${date}\n")
execute_process(COMMAND ${GZIP} -9nf ${doc}/changelog RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${doc}/changelog failed: ${status}")
endif()
