#!/usr/bin/env bash
# The Debian package, as a sysop gets it: built by scripts/package (debhelper
# on a clean copy of the tree), listed and unpacked with dpkg-deb into a
# scratch root, and its programs, manual pages and examples used from there.
# Nothing is installed into the system.
#   package_test.sh STEP BINARY_DIR SOURCE_DIR VERSION DEB_DIR
# STEP "build" makes the package in DEB_DIR; every other step takes it from
# there.  Exit 77 is a skip (ctest shows it with the reason).
set -euo pipefail
step=$1 binary_dir=$2 source_dir=$3 version=$4 deb_dir=$5

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

skip() {
  echo "SKIP: $*"
  exit 77
}

# A tool the test needs is one scripts/install-deps installs: its absence is
# a failure, never a pass.
need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
  done
}

need dpkg-deb dpkg
arch=$(dpkg --print-architecture)
deb=$deb_dir/kest_${version}_${arch}.deb

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kest-package-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The package unpacked into $scratch/root.
unpack() {
  [ -f "$deb" ] || fail "no $deb (the build step makes it)"
  dpkg-deb -x "$deb" "$scratch/root"
}

doc=usr/share/doc/kest
expected_files=(
  usr/bin/tolva usr/bin/veltran
  usr/share/man/man1/tolva.1.gz usr/share/man/man1/veltran.1.gz
  "$doc/README.md.gz" "$doc/copyright" "$doc/changelog.gz"
  "$doc/examples/tolva.service" "$doc/examples/tolva.timer" "$doc/examples/kest.default"
  "$doc/examples/crontab" "$doc/examples/nightly.sh")

case $step in
build)
  need dpkg-buildpackage dh lintian hardening-check git
  rm -rf "$deb_dir"
  "$source_dir/scripts/package" --out="$deb_dir" || fail "scripts/package ended with $?"
  [ -f "$deb" ] || fail "scripts/package made no $deb: $(ls "$deb_dir")"
  ;;

cross)
  # The Pi's 32-bit package, cross-built as scripts/package --arch=armhf
  # makes it (lintian and hardening-check included), so that a break in
  # it shows here.  Its build dependencies are those scripts/install-deps
  # installs for the ARM tests.
  need dpkg-buildpackage dh lintian hardening-check git dpkg-checkbuilddeps
  if ! dpkg-checkbuilddeps -a armhf -P nocheck "$source_dir/debian/control" 2>/dev/null ||
    ! command -v arm-linux-gnueabihf-g++ >/dev/null; then
    [ "${KEST_ARM:-1}" = 0 ] && skip "no armhf build dependencies (KEST_ARM=0)"
    fail "the armhf build dependencies are missing (scripts/install-deps installs them)"
  fi
  rm -rf "$deb_dir/armhf"
  "$source_dir/scripts/package" --arch=armhf --out="$deb_dir/armhf" || fail "scripts/package --arch=armhf ended with $?"
  armhf=$deb_dir/armhf/kest_${version}_armhf.deb
  [ "$(dpkg-deb --field "$armhf" Architecture)" = armhf ] || fail "no armhf package in $deb_dir/armhf"
  for f in "kest_${version}_armhf.changes" "kest_${version}_armhf.buildinfo"; do
    [ -f "$deb_dir/armhf/$f" ] || fail "$f is not beside the .deb"
  done
  dpkg-deb -x "$armhf" "$scratch/root"
  file -b "$scratch/root/usr/bin/tolva" | grep -q 'ARM, EABI5' || fail "tolva is not an ARM EABI5 program"
  readelf -A "$scratch/root/usr/bin/tolva" | grep -q 'Tag_ABI_VFP_args: VFP registers' ||
    fail "tolva is not hard-float (armhf)"
  ;;

armv6)
  # The armhf package's preinst, run as dpkg runs it, on the machines a
  # uname that says so stands for: an ARMv6 CPU (Pi 1, Zero) is refused
  # with the way that works there; ARMv7 and 64-bit CPUs install.
  armhf=$deb_dir/armhf/kest_${version}_armhf.deb
  [ -f "$armhf" ] || skip "no armhf package (the cross step makes it)"
  dpkg-deb -e "$armhf" "$scratch/control"
  preinst=$scratch/control/preinst
  [ -x "$preinst" ] || fail "the armhf package has no preinst"
  mkdir "$scratch/bin"
  # run_preinst MACHINE ARCH ACTION: the status in $status, the words in $out.
  run_preinst() {
    printf '#!/bin/sh\n[ "$1" = -m ] && echo %s || exit 9\n' "$1" >"$scratch/bin/uname"
    chmod +x "$scratch/bin/uname"
    status=0
    out=$(PATH=$scratch/bin:$PATH DPKG_MAINTSCRIPT_ARCH=$2 DPKG_MAINTSCRIPT_PACKAGE=kest \
      sh "$preinst" "$3" 2>&1) || status=$?
  }
  for action in install upgrade; do
    run_preinst armv6l armhf $action
    [ "$status" != 0 ] || fail "preinst $action on armv6l ended with 0"
    for words in 'ARMv7' 'armv6l' 'Illegal instruction' './demo.sh' '"On a Raspberry Pi"'; do
      grep -qF -- "$words" <<<"$out" || fail "the ARMv6 message does not say $words: $out"
    done
  done
  echo "$out"
  # The section it points to is there, and says how.
  grep -q '^## On a Raspberry Pi$' "$source_dir/README.md" || fail "the README has no section On a Raspberry Pi"
  grep -qF './demo.sh' "$source_dir/docs/raspberry-pi.md" || fail "docs/raspberry-pi.md does not name ./demo.sh"
  for machine in armv7l armv8l aarch64; do
    run_preinst $machine armhf install
    [ "$status" = 0 ] || fail "preinst on $machine ended with $status: $out"
  done
  run_preinst armv6l armhf abort-upgrade
  [ "$status" = 0 ] || fail "preinst abort-upgrade on armv6l ended with $status: $out"
  # The amd64 package's preinst lets its own machine through.
  dpkg-deb -e "$deb" "$scratch/control-$arch"
  if [ -e "$scratch/control-$arch/preinst" ]; then
    status=0
    out=$(DPKG_MAINTSCRIPT_ARCH=$arch sh "$scratch/control-$arch/preinst" install 2>&1) || status=$?
    [ "$status" = 0 ] || fail "the $arch preinst ended with $status: $out"
  fi
  ;;

static)
  # Static-Built-Using names, with its exact version, the source of each
  # runtime archive the programs' link commands take statically, as a
  # reviewer would check it by hand; the debug symbols hold none of it.
  need ninja dpkg-query
  field=$(dpkg-deb --field "$deb" Static-Built-Using)
  echo "Static-Built-Using: $field"
  # The link command of the package's own build (scripts/package leaves its
  # build folder in the work folder), not of the build running this test.
  package_build=$(ls -d "$deb_dir/work-$arch/kest-$version"/obj-* 2>/dev/null | head -n 1)
  [ -n "$package_build" ] || fail "no build folder of the package in $deb_dir/work-$arch"
  link=$(ninja -C "$package_build" -t commands tolva | tail -n 1)
  checked=0
  # -static-pie (tolva) takes the C library and the C++ runtime whole.
  for pair in static-libstdc++:libstdc++.a static-libgcc:libgcc_eh.a static-pie:libc.a \
    static-pie:libstdc++.a; do
    case " $link " in *" -${pair%%:*} "*) ;; *) continue ;; esac
    archive=$(realpath "$(c++ -print-file-name="${pair#*:}")")
    owner=$(dpkg -S "$archive") || fail "no package holds $archive"
    source=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' "${owner%%: *}")
    grep -qF "$source" <<<"$field" || fail "-${pair%%:*} links $archive of $source, which Static-Built-Using does not name"
    checked=$((checked + 1))
  done
  if [ "$checked" = 0 ] && [ -n "$field" ]; then
    fail "nothing links statically, yet Static-Built-Using says $field"
  fi
  [[ -z $field || $field =~ ^[a-z0-9.+-]+\ \(=\ [^\)]+\)(,\ [a-z0-9.+-]+\ \(=\ [^\)]+\))*$ ]] ||
    fail "Static-Built-Using is not a list of 'source (= version)': $field"
  dbgsym=$deb_dir/kest-dbgsym_${version}_${arch}.deb
  if [ -f "$dbgsym" ] && dpkg-deb --field "$dbgsym" | grep -q '^Static-Built-Using:'; then
    fail "the dbgsym package declares Static-Built-Using"
  fi
  ;;

reproducible)
  # Built again, from another folder (another build path), on the same
  # date: the same bytes.
  need dpkg-buildpackage dh lintian hardening-check git
  again=$deb_dir/again
  rm -rf "$again"
  "$source_dir/scripts/package" --out="$again" >/dev/null || fail "the second build ended with $?"
  cmp "$deb" "$again/kest_${version}_${arch}.deb" ||
    fail "two builds of the same sources and date differ: diffoscope shows where"
  rm -rf "$again"
  ;;

contents)
  listing=$(dpkg-deb -c "$deb")
  echo "$listing"
  for f in "${expected_files[@]}"; do
    grep -Eq " \./$f\$" <<<"$listing" || fail "$f is not in the package"
  done
  for program in tolva veltran; do
    grep -Eq "^-rwxr-xr-x root/root .* \./usr/bin/$program\$" <<<"$listing" ||
      fail "/usr/bin/$program is not an executable of root's"
  done
  # Debian installs manual pages compressed only.
  if grep -Eq '\./usr/share/man/.*\.[1-9]$' <<<"$listing"; then
    fail "an uncompressed manual page is in the package"
  fi
  if grep -Ev '^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x) root/root ' <<<"$listing"; then
    fail "the entries above are not root's with the usual modes"
  fi
  if grep -Ev ' \./(usr/.*)?$' <<<"$listing"; then
    fail "the entries above lie outside /usr"
  fi
  # Every how-to of docs/, compressed or not, as dh_compress leaves it.
  for page in "$source_dir"/docs/*.md; do
    name=$(basename "$page")
    grep -Eq " \./$doc/$name(\.gz)?\$" <<<"$listing" || fail "docs/$name is not in $doc"
  done
  # The terms as the repository states them, in the machine-readable form.
  unpack
  copyright=$scratch/root/$doc/copyright
  head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
  grep -qx ' All rights reserved.' "$copyright" || fail "the copyright file does not say All rights reserved."
  # dh_compress: the README compressed, the examples not.
  gzip -t "$scratch/root/$doc/README.md.gz" || fail "README.md.gz is not gzip"
  for field in Package=kest "Version=$version" "Architecture=$arch"; do
    got=$(dpkg-deb --field "$deb" "${field%%=*}")
    [ "$got" = "${field#*=}" ] || fail "${field%%=*} is '$got', not '${field#*=}'"
  done
  ;;

depends)
  depends=$(dpkg-deb --field "$deb" Depends)
  echo "Depends: $depends"
  unpack
  bin=$scratch/root/usr/bin
  # dpkg-shlibdeps names each library a program loads with the version its
  # symbols need; a program linked with its libraries built in (a static
  # PIE, see CMakeLists.txt) loads none, and needs none of them installed.
  needed=$(for program in tolva veltran; do
    readelf -d "$bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
  done)
  echo "Needed: $(echo $needed)"
  if grep -q '^libc\.so' <<<"$needed"; then
    grep -Eq '(^|, )libc6 \(>= [0-9.]+\)' <<<"$depends" || fail "Depends does not name libc6"
  fi
  # veltran loads curses when its screens start: the library's name is in
  # the program, not among what it needs, and Depends names it all the same.
  grep -aq 'libncursesw\.so\.6' "$bin/veltran" || fail "veltran does not name the curses library"
  for library in libncursesw6 libtinfo6; do
    grep -Eq "(^|, )$library \\(>= [0-9.]+\\)" <<<"$depends" ||
      fail "Depends does not name the curses library's package $library"
  done
  # A static program needs no library at all, not one left behind.
  for program in tolva veltran; do
    if ! readelf -l "$bin/$program" | grep -q INTERP; then
      readelf -d "$bin/$program" | grep -q '(NEEDED)' &&
        fail "$program has no interpreter but needs a library"
    fi
  done
  ;;

programs)
  unpack
  bin=$scratch/root/usr/bin
  for program in tolva veltran; do
    out=$("$bin/$program" --version) || fail "$program --version ended with $?"
    grep -q "$version" <<<"$out" || fail "$program --version says '$out', not $version"
  done
  status=0
  "$bin/veltran" </dev/null >/dev/null 2>&1 || status=$?
  [ "$status" = 69 ] || fail "veltran without a terminal ended with $status, not 69"

  # tolva on the demo set, in a folder of its own.
  bbs=$scratch/bbs
  mkdir "$bbs"
  cp "$source_dir/demo/SETS.CTL" "$bbs/"
  (cd "$bbs" && "$bin/tolva" SETS.CTL >/dev/null) || fail "tolva SETS.CTL ended with $?"
  [ -f "$bbs/echoorig.ctl" ] || fail "tolva wrote no echoorig.ctl"
  # One line for each echo of the set, in its order: the area number in
  # three columns, a blank and one of that echo's origin lines, CR LF.
  areas=$(awk '{print substr($0, 1, 3)}' "$bbs/echoorig.ctl" | tr '\n' ,)
  [ "$areas" = "  6,  8,  9, 10, 12," ] || fail "echoorig.ctl is of the areas '$areas'"
  while IFS= read -r line; do
    if [ ${#line} != 65 ] || [ "${line: -1}" != $'\r' ]; then
      fail "not 64 characters and CR LF: '$line'"
    fi
    grep -qxF "${line:4:60}"$'\r' "$bbs/SETS.CTL" || fail "not an origin line of the set: '$line'"
  done <"$bbs/echoorig.ctl"
  ;;

man)
  need man gzip
  unpack
  for page in tolva veltran; do
    file=$scratch/root/usr/share/man/man1/$page.1.gz
    # gzip -9n gives the same bytes on every build: no name, no time.
    gzip -cd "$file" | gzip -9n | cmp -s - "$file" || fail "$page.1.gz is not gzip -9n"
    text=$(MANWIDTH=80 man -P cat -l "$file" 2>&1) || fail "man -l $page.1.gz: $text"
    upper=${page^^}
    grep -q "^$upper(1) " <<<"$text" || fail "man -l $page.1.gz shows no $upper(1) page: $text"
    grep -q "^       $page - " <<<"$text" || fail "man -l $page.1.gz shows no NAME line"
    warnings=$(MANWIDTH=80 man --warnings -P cat -l "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about $page.1.gz: $warnings"
  done
  ;;

units)
  command -v systemd-analyze >/dev/null || skip "systemd-analyze is not installed"
  unpack
  # The units as shipped, with tolva where the package was unpacked, since
  # verify checks that ExecStart= names an executable.  Any word from
  # verify (an unknown key, a bad time) is a failure: its status is 0 then.
  units=$scratch/units
  mkdir "$units"
  for unit in tolva.service tolva.timer; do
    sed "s|=/usr/bin/tolva |=$scratch/root/usr/bin/tolva |" \
      "$scratch/root/$doc/examples/$unit" >"$units/$unit"
  done
  grep -q "^ExecStart=$scratch/root/usr/bin/tolva " "$units/tolva.service" ||
    fail "tolva.service does not start /usr/bin/tolva"
  out=$(MANPATH=$scratch/root/usr/share/man \
    systemd-analyze verify "$units/tolva.timer" "$units/tolva.service" 2>&1) ||
    fail "systemd-analyze verify: $out"
  [ -z "$out" ] || fail "systemd-analyze verify: $out"
  calendar=$(sed -n 's/^OnCalendar=//p' "$units/tolva.timer")
  hours=$(systemd-analyze calendar --iterations=7 "$calendar" 2>&1 |
    sed -n 's/.*\(Next elapse\|Iter\. #[0-9]\): .* \([0-9][0-9]:[0-9][0-9]\):00 .*/\2/p' | sort -u | tr '\n' ' ')
  [ "$hours" = "00:15 04:15 08:15 12:15 16:15 20:15 " ] || fail "the timer runs at $hours"
  grep -qx 'Persistent=true' "$units/tolva.timer" || fail "the timer is not persistent"
  for unit in tolva.service tolva.timer; do
    grep -q '^Documentation=man:tolva(1) ' "$units/$unit" || fail "$unit has no Documentation="
    for file in $(sed -n 's/^Documentation=//p' "$units/$unit" | tr ' ' '\n' | sed -n 's|^file:/||p'); do
      [ -f "$scratch/root/$file" ] || fail "$unit names file:/$file, which the package does not hold"
    done
  done
  # Hardened: the score of systemd's own table, at most 2.0 ("OK").
  report=$(systemd-analyze security --offline=true --no-pager "$units/tolva.service" 2>&1) ||
    fail "systemd-analyze security: $report"
  score=$(sed -n 's/^→ Overall exposure level for tolva.service: \([0-9.]*\) .*/\1/p' <<<"$report")
  echo "systemd-analyze security: $score"
  [ -n "$score" ] || fail "no score: $report"
  awk -v s="$score" 'BEGIN { exit !(s <= 2.0) }' || fail "tolva.service scores $score, above 2.0: $report"
  for key in ProtectSystem=strict ReadWritePaths=/srv/bbs ProtectHome=yes PrivateDevices=yes \
    PrivateNetwork=yes NoNewPrivileges=yes CapabilityBoundingSet= RestrictAddressFamilies=none \
    SystemCallFilter=@system-service UMask=0002 Group=bbs EnvironmentFile=-/etc/default/kest; do
    grep -qxF "$key" "$units/tolva.service" || fail "tolva.service has no line $key"
  done
  ;;

syscalls)
  # Under SystemCallFilter=@system-service a call outside the set kills
  # tolva.  Every call that a replace (which keeps the old file's owner
  # with fchown) and an append make must be in the set.
  command -v systemd-analyze >/dev/null || skip "systemd-analyze is not installed"
  command -v strace >/dev/null || skip "strace is not installed"
  unpack
  bin=$scratch/root/usr/bin
  # The set's calls, with the groups it names (@basic-io ...) opened.
  allowed=""
  groups=(@system-service)
  seen=" "
  while [ ${#groups[@]} -gt 0 ]; do
    group=${groups[0]}
    groups=("${groups[@]:1}")
    [[ $seen == *" $group "* ]] && continue
    seen+="$group "
    members=$(systemd-analyze syscall-filter --no-pager "$group" | sed -n 's/^    \([@a-z0-9_-]*\)$/\1/p')
    for m in $members; do
      if [[ $m == @* ]]; then groups+=("$m"); else allowed+="$m"$'\n'; fi
    done
  done
  [ -n "$allowed" ] || fail "systemd-analyze lists no call of @system-service"
  bbs=$scratch/bbs
  mkdir "$bbs"
  cp "$source_dir/demo/SETS.CTL" "$bbs/"
  printf 'old\r\n' >"$bbs/echoorig.ctl"
  for run in "SETS.CTL" "/A SETS.CTL"; do
    # shellcheck disable=SC2086 # the run's words
    (cd "$bbs" && strace -f -qq -o "$scratch/trace" "$bin/tolva" $run >/dev/null) ||
      fail "tolva $run under strace ended with $?"
    calls=$(sed -n 's/^[0-9]* *\([a-z0-9_]*\)(.*/\1/p' "$scratch/trace" | sort -u)
    grep -qx 'fchown\|fchown32' <<<"$calls" || [ "$run" != SETS.CTL ] ||
      fail "the replace made no fchown (the trace is wrong): $calls"
    for call in $calls; do
      grep -qx "$call" <<<"$allowed" || fail "tolva $run calls $call, which @system-service does not allow"
    done
  done
  ;;

schedules)
  # What the service and the cron line run, run as they would run it, with
  # the BBS folder moved to a scratch one: no systemd and no cron needed.
  unpack
  bin=$scratch/root/usr/bin
  examples=$scratch/root/$doc/examples
  bbs=$scratch/bbs
  mkdir "$bbs"
  cp "$source_dir/demo/SETS.CTL" "$bbs/"
  # The environment file, as /etc/default/kest with the scratch folder.
  sed "s|/srv/bbs|$bbs|" "$examples/kest.default" >"$scratch/kest.default"
  grep -qx "DOS_DRIVE_C=$bbs" "$scratch/kest.default" || fail "kest.default sets no DOS_DRIVE_C"
  if grep -Ev '^(#.*|[A-Z_]+=[^ ]*)$' "$scratch/kest.default"; then
    fail "kest.default has lines that are not NAME=value for both systemd and sh (above)"
  fi

  service=$examples/tolva.service
  for key in Type=oneshot User=bbs WorkingDirectory=/srv/bbs 'ExecStart=/usr/bin/tolva -q SETS.CTL'; do
    grep -qxF "$key" "$service" || fail "tolva.service has no line $key"
  done
  (cd "$bbs" && env -i $(grep -v '^#' "$scratch/kest.default") "$bin/tolva" -q 'C:\SETS.CTL') ||
    fail "tolva -q 'C:\\SETS.CTL' with the environment file ended with $?"
  [ "$(wc -l <"$bbs/echoorig.ctl")" = 5 ] || fail "the service's run wrote no five lines"
  rm "$bbs/echoorig.ctl"

  # The cron file saved with DOS line ends, as a sysop may copy it.
  sed 's/$/\r/' "$examples/crontab" >"$scratch/crontab"
  # As cron reads it, line by line: a line whose first non-blank is # is a
  # comment; every other line is an entry, and a lone CR or a NAME=value
  # line would carry the CR into the job (a bad minute, a value ending in
  # CR): none may be there.
  jobs=()
  number=0
  while IFS= read -r line; do
    number=$((number + 1))
    [ "${line: -1}" = $'\r' ] || fail "line $number of the CR LF copy has no CR"
    body=${line%$'\r'}
    trimmed=${body#"${body%%[! $'\t']*}"}
    case $trimmed in
    '#'*) continue ;;
    '') fail "line $number is empty: cron reads its CR as a bad minute and drops the file" ;;
    [A-Za-z_]*=*) fail "line $number sets $trimmed: the example keeps to cron's own SHELL and PATH (a cron other than Debian's may keep the CR in the value)" ;;
    esac
    read -r m h dom mon dow user command <<<"$line"
    for field in "$m" "$h" "$dom" "$mon" "$dow"; do
      [[ $field =~ ^[0-9*/,-]+$ ]] || fail "line $number: '$field' is not a time field"
    done
    [ "$user" = bbs ] || fail "line $number runs as '$user', not bbs"
    [[ $command == *' #'$'\r' ]] || fail "line $number does not end with ' #', so the CR reaches the shell"
    jobs+=("$command")
  done <"$scratch/crontab"
  [ ${#jobs[@]} = 1 ] || fail "the cron file has ${#jobs[@]} jobs, not one"
  [ "$m $h $dom $mon $dow" = "15 */4 * * *" ] || fail "the cron job is not every four hours"
  # cron's own parser on the CR LF file (a dry run: nothing is installed).
  if command -v crontab >/dev/null; then
    out=$(crontab -n "$scratch/crontab" 2>&1) || fail "crontab -n refuses the CR LF file: $out"
  fi
  # The job, CR and all, as cron runs it: sh -c in the home folder, with
  # cron's PATH, the scratch folder for /srv/bbs and /etc/default/kest.
  command=${jobs[0]//\/srv\/bbs/$bbs}
  command=${command//\/etc\/default\/kest/$scratch/kest.default}
  run_job() {
    status=0
    out=$(cd / && env -i PATH="$bin:/usr/bin:/bin" sh -c "$command" 2>&1) || status=$?
  }
  run_job
  if [ "$status" != 0 ] || [ -n "$out" ]; then
    fail "the cron job ended with $status: $out"
  fi
  [ "$(wc -l <"$bbs/echoorig.ctl")" = 5 ] || fail "the cron job wrote no five lines"
  # A failure is never silent: logger's line (or its own complaint where
  # there is no system log) reaches cron's mail.
  rm "$bbs/SETS.CTL"
  run_job
  [ -n "$out" ] || fail "the cron job failed without a word"
  # The commented jobs, once uncommented, are entries of the same form.
  grep -q "^#[0-9].* 'C:\\\\SETS\\\\FUN.SET' .* #\$" "$examples/crontab" ||
    fail "the cron file shows no job with a quoted C:\\ name ending in ' #'"
  ;;

batch)
  # docs/scheduling.md's cron line by hand and its batch file, run as
  # they stand on the page, with the board's folder moved to a scratch one.
  unpack
  bin=$scratch/root/usr/bin
  page=$source_dir/docs/scheduling.md
  bbs=$scratch/bbs
  mkdir -p "$bbs/SETS"
  cp "$source_dir/demo/SETS.CTL" "$bbs/FIDONET.SET"
  cp "$source_dir/demo/SETS.CTL" "$bbs/LOCAL.SET"
  cp "$source_dir/demo/SETS.CTL" "$bbs/SETS/FUN.SET"
  # The cron line of a user's crontab: the command from the sixth field.
  line=$(grep -m1 '^    15    \*/4 \*  \*   \*    cd /srv/bbs && /usr/bin/tolva ' "$page") ||
    fail "the page has no cron line by hand"
  read -r _ _ _ _ _ command <<<"$line"
  command=${command//\/srv\/bbs/$bbs}
  command=${command//\/usr\/bin\/tolva/$bin/tolva}
  cp "$bbs/FIDONET.SET" "$bbs/SETS.CTL"
  out=$(cd / && env -i PATH=/usr/bin:/bin sh -c "$command" 2>&1) || fail "the cron line by hand: $out"
  [ -z "$out" ] && [ "$(wc -l <"$bbs/echoorig.ctl")" = 5 ] || fail "the cron line by hand wrote no five lines: $out"
  # The one run over three sets.
  one=$(grep -m1 "^    tolva -q --also=LOCAL.SET --also='C:\\\\SETS\\\\FUN.SET' FIDONET.SET\$" "$page") ||
    fail "the page has no run over three sets"
  (cd "$bbs" && env -i PATH="$bin:/usr/bin:/bin" DOS_DRIVE_C="$bbs" sh -c "$one") || fail "$one ended with $?"
  cut -c1-3 "$bbs/echoorig.ctl" >"$scratch/one-run"
  [ "$(wc -l <"$scratch/one-run")" = 15 ] || fail "the run over three sets wrote no fifteen lines"
  # The batch file: the block from #!/bin/sh to its last line.
  sed -n '/^    #!\/bin\/sh$/,/^$/p' "$page" | sed 's/^    //' | sed "s|/srv/bbs|$bbs|" >"$scratch/batch.sh"
  grep -q '^tolva /A C:\\\\SETS\\\\FUN.SET ' "$scratch/batch.sh" || fail "the page has no batch file: $(cat "$scratch/batch.sh")"
  rm "$bbs/echoorig.ctl"
  out=$(cd / && env -i PATH="$bin:/usr/bin:/bin" DOS_DRIVE_C="$bbs" sh "$scratch/batch.sh" 2>&1) ||
    fail "the batch file ended with $?: $out"
  cut -c1-3 "$bbs/echoorig.ctl" | cmp -s - "$scratch/one-run" ||
    fail "the batch file's echoorig.ctl is not that of the one run over the three sets"
  # A set that is missing stops it there, with tolva's status.
  rm "$bbs/LOCAL.SET"
  status=0
  (cd / && env -i PATH="$bin:/usr/bin:/bin" DOS_DRIVE_C="$bbs" sh "$scratch/batch.sh" >/dev/null 2>&1) || status=$?
  [ "$status" = 66 ] || fail "the batch file with a set missing ended with $status, not 66"
  ;;

nightly)
  unpack
  bin=$scratch/root/usr/bin
  help=$("$bin/tolva" --help)
  grep -q -- '--check' <<<"$help" ||
    skip "this tolva has no --check yet, which nightly.sh runs before the sets"
  script=$scratch/root/$doc/examples/nightly.sh
  [ -x "$script" ] || fail "nightly.sh is not executable"
  bbs=$scratch/bbs
  mkdir -p "$bbs/SETS"
  cp "$source_dir/demo/SETS.CTL" "$bbs/FIRST.SET"
  cp "$source_dir/demo/SETS.CTL" "$bbs/SETS/second.set"
  # One echo, area 7, whose only line is 60 characters without a blank at
  # the end: " * Origin: " + 60 + " (2:280/464)" is 83 characters.
  long=$(printf 'X%.0s' {1..60})
  printf '  1\r\n  7\r\n  1\r\n%s\r\n' "$long" >"$bbs/LONG.SET"
  printf 'before' >"$bbs/echoorig.ctl"

  # $1: the sets; the script's status is left in $status and its output
  # in $out.
  nightly() {
    status=0
    out=$(cd / && PATH=$bin:$PATH BBS_DIR=$bbs DOS_DRIVE_C=$bbs ADDRESS=2:280/464 \
      SETS=$1 "$script" 2>&1) || status=$?
  }
  unchanged() {
    [ "$(cat "$bbs/echoorig.ctl")" = before ] || fail "$1: echoorig.ctl was written"
  }

  nightly 'FIRST.SET LONG.SET'
  [ "$status" = 1 ] || fail "a set with a long line: status $status: $out"
  grep -q 'LONG.SET:7:1: ' <<<"$out" || fail "the long line is not reported: $out"
  unchanged "a set with a long line"

  nightly 'FIRST.SET MISSING.SET'
  [ "$status" = 66 ] || fail "a missing set: status $status: $out"
  unchanged "a missing set"

  nightly 'first.set C:\SETS\SECOND.SET'
  [ "$status" = 0 ] || fail "two good sets: status $status: $out"
  [ -z "$out" ] || fail "nightly.sh said something after a good run: $out"
  lines=$(wc -l <"$bbs/echoorig.ctl")
  [ "$lines" = 10 ] || fail "two sets of five echoes gave $lines lines"
  ;;

dos-move)
  # docs/moving-from-dos.md, followed in a scratch folder: $scratch/srv/bbs
  # for /srv/bbs, a board tree in upper case as it comes off a DOS disk.
  # Each command run here is first found, word for word, on the page, so
  # that the page cannot drift from what works.
  unpack
  bin=$scratch/root/usr/bin
  section=$(cat "$source_dir/docs/moving-from-dos.md")
  [ -n "$section" ] || fail "docs/moving-from-dos.md is empty"
  documented() {
    grep -qF -- "$1" <<<"$section" || fail "the page does not say: $1"
  }
  for text in 'sudo useradd --system --user-group --home-dir /srv/bbs' \
    'sudo chown -R bbs:bbs /srv/bbs' "tolva 'C:\\QBBS\\SETS.CTL'" 'C:\QBBS\config.bbs' \
    'non-login'; do
    documented "$text"
  done
  # The sysop becomes the BBS user with sudo: a system user has no password
  # for su to ask for.
  step6=$(sed -n '/^6\. /,/^7\. /p' <<<"$section")
  grep -qx '       sudo -iu bbs' <<<"$step6" || fail "step 6 does not start the BBS user's shell with sudo -iu bbs"
  if grep -Eq '^ +su (- )?bbs$' <<<"$section"; then
    fail "the page has the sysop run su bbs, which asks for the password a system user lacks"
  fi

  srv=$scratch/srv/bbs
  dos=$scratch/media/dos
  mkdir -p "$dos/QBBS" "$dos/SETS"
  printf 'The Byte Barn\r\nC:\\QBBS\\config.bbs\r\n' >"$dos/QBBS/KEST.CTL"
  "$binary_dir/make_config_bbs" "$source_dir/demo/areas.txt" "$dos/QBBS/CONFIG.BBS" ||
    fail "make_config_bbs ended with $?"
  cp "$source_dir/demo/SETS.CTL" "$dos/QBBS/SETS.CTL"
  cp "$source_dir/demo/SETS.CTL" "$dos/SETS/FUN.SET"

  # 2. Copy the tree (as the user who runs the test: no chown).
  documented 'sudo mkdir -p /srv/bbs'
  documented 'sudo cp -r /media/dos/. /srv/bbs/'
  mkdir -p "$srv"
  cp -r "$dos/." "$srv/"
  # 3. The mapping in the environment file, read by a non-login shell.
  documented 'sudo cp /usr/share/doc/kest/examples/kest.default /etc/default/kest'
  sed "s|/srv/bbs|$srv|" "$scratch/root/$doc/examples/kest.default" >"$scratch/etc-default-kest"
  # .profile is written by the BBS user (sudo -u bbs tee), so that it is
  # the BBS user's own file, not root's.
  profile_line="echo 'set -a; . /etc/default/kest; set +a' | sudo -u bbs tee -a /srv/bbs/.profile"
  documented "$profile_line"
  if grep -q '| sudo tee' <<<"$section"; then
    fail "the page writes a file with sudo tee, which leaves it root's"
  fi
  echo 'set -a; . /etc/default/kest; set +a' | sed "s|/etc/default/kest|$scratch/etc-default-kest|" |
    tee -a "$srv/.profile" >/dev/null
  if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    # What sudo -u bbs tee does, with nobody for bbs: the file is the
    # writer's own.
    chmod a+x "$scratch"
    mkdir "$scratch/home-of-nobody"
    chown nobody "$scratch/home-of-nobody"
    echo 'set -a; . /etc/default/kest; set +a' |
      setpriv --reuid=nobody --regid=nogroup --clear-groups tee -a "$scratch/home-of-nobody/.profile" >/dev/null ||
      fail "tee -a as nobody ended with $?"
    [ "$(stat -c %U "$scratch/home-of-nobody/.profile")" = nobody ] || fail ".profile written by tee as nobody is not nobody's"
  fi
  # sudo -iu bbs starts bbs's login shell (bash, from useradd --shell),
  # in its home: it reads .profile, so the drive is mapped.  (tolva by its
  # path: /etc/profile sets the PATH of a login shell.)
  documented '--shell /bin/bash bbs'
  out=$(cd "$srv" && env -i HOME="$srv" PATH="$bin:/usr/bin:/bin" bash --login -c \
    "cd '$srv/QBBS' && '$bin/tolva' 'C:\QBBS\SETS.CTL'" 2>&1) || fail "a login shell of the BBS user's: $out"
  [ "$(wc -l <"$srv/QBBS/echoorig.ctl")" = 5 ] || fail "the login shell's tolva wrote no five lines"
  rm "$srv/QBBS/echoorig.ctl"
  documented "sudo -u bbs sh -c 'set -a; . /etc/default/kest; cd /srv/bbs/QBBS && tolva SETS.CTL'"
  out=$(env -i PATH="$bin:/usr/bin:/bin" sh -c \
    "set -a; . '$scratch/etc-default-kest'; cd '$srv/QBBS' && tolva SETS.CTL" 2>&1) ||
    fail "tolva in the board's folder through the environment file: $out"
  [ "$(wc -l <"$srv/QBBS/echoorig.ctl")" = 5 ] || fail "tolva wrote no five lines in the board's folder"
  # The board's folder, not the old drive's root, gets echoorig.ctl.
  [ ! -e "$srv/echoorig.ctl" ] || fail "echoorig.ctl was written in the drive's root"
  # Without the file, as a non-login shell that skipped it: the drive is
  # not mapped and the DOS name is refused.
  status=0
  (cd "$srv/QBBS" && env -i PATH="$bin:/usr/bin:/bin" tolva 'C:\QBBS\SETS.CTL' >/dev/null 2>&1) ||
    status=$?
  [ "$status" = 64 ] || fail "a C: name without the mapping ended with $status, not 64"

  # 6. In the board's folder: the quoted DOS names, and veltran finding
  # config.bbs through KEST.CTL's C:\QBBS\config.bbs (its area names).
  mapped=(env -i PATH="$bin:/usr/bin:/bin" $(grep -v '^#' "$scratch/etc-default-kest"))
  documented "tolva /A 'C:\\SETS\\FUN.SET'"
  (cd "$srv/QBBS" && "${mapped[@]}" tolva 'C:\QBBS\SETS.CTL' >/dev/null) || fail "tolva 'C:\\QBBS\\SETS.CTL' ended with $?"
  (cd "$srv/QBBS" && "${mapped[@]}" tolva /A 'C:\SETS\FUN.SET' >/dev/null) || fail "tolva /A 'C:\\SETS\\FUN.SET' ended with $?"
  [ "$(wc -l <"$srv/QBBS/echoorig.ctl")" = 10 ] || fail "the two sets gave no ten lines"
  # Unquoted, the shell eats the backslashes: C:QBBSSETS.CTL is no set.
  status=0
  (cd "$srv/QBBS" && "${mapped[@]}" sh -c 'tolva C:\QBBS\SETS.CTL' >/dev/null 2>&1) || status=$?
  [ "$status" != 0 ] || fail "an unquoted C:\\ name worked: the page's advice would be moot"
  text=$(cd "$srv/QBBS" && "${mapped[@]}" veltran --export sets.ctl) || fail "veltran --export ended with $?"
  grep -q '^# area 6: ' <<<"$text" || fail "veltran found no area names through C:\\QBBS\\config.bbs: $text"

  # 7. The two cron lines of the page, each saved with CR LF and run as
  # cron runs its form: in /etc/cron.d the sixth field is the user, in a
  # user's crontab the command starts there.
  cron_d=$(grep -m1 '^       15 \*/4 \* \* \* bbs cd /srv/bbs/QBBS ' <<<"$section") ||
    fail "the page has no /etc/cron.d line for the board's folder"
  user_tab=$(grep -m1 '^       15 \*/4 \* \* \* cd /srv/bbs/QBBS ' <<<"$section") ||
    fail "the page has no crontab line (without a user) for the board's folder"
  # cron_job FORM LINE: the command cron would run, CR and all, in $command.
  cron_job() {
    local line=${2#       }$'\r' user
    if [ "$1" = cron.d ]; then
      read -r _ _ _ _ _ user command <<<"$line"
      [ "$user" = bbs ] || fail "the page's cron.d line runs as $user"
    else
      read -r _ _ _ _ _ command <<<"$line"
    fi
    command=${command//\/srv\/bbs/$srv}
    command=${command//\/etc\/default\/kest/$scratch/etc-default-kest}
  }
  run_cron() {
    status=0
    out=$(cd / && env -i PATH="$bin:/usr/bin:/bin" sh -c "$command" 2>&1) || status=$?
  }
  for form in cron.d crontab; do
    if [ $form = cron.d ]; then cron_job $form "$cron_d"; else cron_job $form "$user_tab"; fi
    rm -f "$srv/QBBS/echoorig.ctl"
    run_cron
    [ "$status" = 0 ] && [ -z "$out" ] || fail "the page's $form line with CR LF ended with $status: $out"
    [ "$(wc -l <"$srv/QBBS/echoorig.ctl")" = 5 ] || fail "the page's $form line wrote no five lines"
  done
  # The cron.d line in a user's crontab: cron runs "bbs cd ...", which is
  # no command; the page tells the status logged.  (A logger that writes
  # its words to standard error, as logger -s does where there is a system
  # log.)
  cron_job crontab "$cron_d"
  rm -f "$srv/QBBS/echoorig.ctl"
  mkdir "$scratch/logger"
  printf '#!/bin/sh\nshift 3\necho "tolva: $*" >&2\n' >"$scratch/logger/logger"
  chmod +x "$scratch/logger/logger"
  grep -qF 'logger -s -t tolva "SETS.CTL failed with status $?"' <<<"$command" ||
    fail "the cron line logs otherwise than the fake logger takes: $command"
  status=0
  out=$(cd / && env -i PATH="$scratch/logger:$bin:/usr/bin:/bin" sh -c "$command" 2>&1) || status=$?
  grep -q 'failed with status 127' <<<"$out" || fail "the cron.d line as a crontab line said: $out"
  [ ! -e "$srv/QBBS/echoorig.ctl" ] || fail "the cron.d line as a crontab line ran tolva"
  documented 'failed with'
  documented 'status 127'
  ;;

*)
  fail "unknown step $step"
  ;;
esac
