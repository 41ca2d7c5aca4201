#!/usr/bin/env bash
# The programs as built carry Debian's hardening: hardening-check (devscripts)
# finds PIE, the stack protector, fortified functions, read-only relocations,
# immediate binding and, on x86, control flow protection in each.
#   hardening_check.sh HARDENED COMPILER PROGRAM...
# HARDENED is 0 for a build that leaves the fortified functions out on
# purpose (Debug, sanitizers): the test is skipped there, as it is where
# hardening-check is missing.  Exit 77 is a skip.
set -euo pipefail
hardened=$1 compiler=$2
shift 2

skip() {
  echo "SKIP: $*"
  exit 77
}

command -v hardening-check >/dev/null ||
  skip "hardening-check is missing (scripts/install-deps installs devscripts)"
[ "$hardened" = 1 ] || skip "this build leaves fortify out (Debug or sanitizer build)"

# Control flow protection is an x86 property, and the linker marks a program
# with it only when every object in it has it, the C library's start files
# (Scrt1.o, crti.o, crtn.o) included.  Where those lack it (Debian 12's
# libc6-dev) no program of the system can have it; the check then says so
# instead of failing on what the build cannot change.
options=()
machine=$(readelf -h "$1" | sed -n 's/^ *Machine: *//p')
case $machine in
*X86-64* | *80386*)
  for start in Scrt1.o crti.o crtn.o; do
    file=$("$compiler" -print-file-name="$start")
    if ! readelf -n "$file" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK'; then
      echo "NOTE: $file has no IBT/SHSTK note: control flow protection not checked"
      options+=(--nocfprotection)
      break
    fi
  done
  ;;
*) options+=(--nocfprotection) ;;
esac

# hardening-check knows fortify only from calls of the checked forms
# (__memcpy_chk ...) in the program.  Where the compiler proves every size
# of a program's own calls, none is left, and the C++ runtime linked in
# (built without fortify) then makes it say "no".  For such a program the
# compile commands show instead that every source was built with fortify.
fortified_sources() {
  local commands=${KEST_COMPILE_COMMANDS:-}
  [ -f "$commands" ] || return 1
  ! grep '"command":' "$commands" | grep -E '/(picker|shared|platform|editor)/' |
    grep -v _test | grep -vq -- '-D_FORTIFY_SOURCE='
}

# Every source of the programs built with the stack protector, by the
# compile commands, as for fortify above.
protected_sources() {
  local commands=${KEST_COMPILE_COMMANDS:-}
  [ -f "$commands" ] || return 1
  ! grep '"command":' "$commands" | grep -E '/(picker|shared|platform|editor)/' |
    grep -v _test | grep -vq -- '-fstack-protector-strong'
}

# A program with the C library built in (-static-pie: tolva) has no
# interpreter and no dynamic symbols, from which hardening-check tells PIE
# and the stack protector: it takes a static PIE for a shared library and
# finds no __stack_chk_fail.  Those two are then read here: a PIE is of
# type DYN with the PIE flag; the stack protector's function is in the
# symbol table (the program as built) or, stripped (as packaged), every
# source was built with it.
static_pie_checks() {
  local program=$1
  readelf -h "$program" | grep -q 'Type: *DYN' && readelf -d "$program" | grep -q 'Flags:.*PIE' ||
    { echo " Position Independent Executable (static): no"; return 1; }
  echo " Position Independent Executable (static): yes"
  if nm "$program" 2>/dev/null | grep -q ' __stack_chk_fail$' || protected_sources; then
    echo " Stack protected (static): yes"
  else
    echo " Stack protected (static): no"
    return 1
  fi
}

status=0
for program in "$@"; do
  program_options=("${options[@]}")
  if ! readelf -l "$program" | grep -q 'INTERP'; then
    static_pie_checks "$program" || { echo "FAIL: $program lacks a hardening feature (above)" >&2; exit 1; }
    program_options+=(--nopie --nostackprotector)
  fi
  report=$(hardening-check "${program_options[@]}" "$program") || status=$?
  if grep -q 'Fortify Source functions: no, only unprotected functions found' <<<"$report" &&
     ! nm -D "$program" | grep -q '_chk@' && fortified_sources; then
    echo "NOTE: $program calls nothing fortify checks at run time; its sources are built with -D_FORTIFY_SOURCE"
    status=0
    report=$(hardening-check "${program_options[@]}" --nofortify "$program") || status=$?
  fi
  echo "$report"
  if [ "$status" -ne 0 ] || grep ': no' <<<"$report" | grep -vq '(ignored)$'; then
    echo "FAIL: $program lacks a hardening feature (above)" >&2
    exit 1
  fi
done
