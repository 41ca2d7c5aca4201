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
  if grep -Eq '^lib(ncursesw|tinfo)\.so' <<<"$needed"; then
    grep -Eq '(^|, )(libncursesw6|libtinfo6) \(>= [0-9.]+\)' <<<"$depends" ||
      fail "Depends does not name the curses library"
  fi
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
    [A-Za-z_]*=*) fail "line $number sets $trimmed: the value would end in CR" ;;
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
  # "Moving a board from DOS" of the README, followed in a scratch folder:
  # $scratch/srv/bbs for /srv/bbs, a board tree in upper case as it comes
  # off a DOS disk.  Each command run here is first found, word for word,
  # in the section, so that the section cannot drift from what works.
  unpack
  bin=$scratch/root/usr/bin
  section=$(sed -n '/^## Moving a board from DOS$/,/^## /p' "$source_dir/README.md")
  [ -n "$section" ] || fail "the README has no section Moving a board from DOS"
  documented() {
    grep -qF -- "$1" <<<"$section" || fail "the section does not say: $1"
  }
  for text in 'su - bbs' 'sudo useradd --system --user-group --home-dir /srv/bbs' \
    'sudo chown -R bbs:bbs /srv/bbs' "tolva 'C:\\QBBS\\SETS.CTL'" 'C:\QBBS\config.bbs' \
    'non-login'; do
    documented "$text"
  done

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
  documented "echo 'set -a; . /etc/default/kest; set +a' | sudo tee -a /srv/bbs/.profile"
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
  [ "$status" != 0 ] || fail "an unquoted C:\\ name worked: the section's advice would be moot"
  text=$(cd "$srv/QBBS" && "${mapped[@]}" veltran --export sets.ctl) || fail "veltran --export ended with $?"
  grep -q '^# area 6: ' <<<"$text" || fail "veltran found no area names through C:\\QBBS\\config.bbs: $text"

  # 7. The cron line of the section, saved with CR LF, run as cron runs it.
  line=$(grep -m1 '^       15 \*/4 \* \* \* bbs cd /srv/bbs/QBBS ' <<<"$section") ||
    fail "the section has no cron line for the board's folder"
  line=${line#       }$'\r'
  read -r _ _ _ _ _ user command <<<"$line"
  [ "$user" = bbs ] || fail "the section's cron line runs as $user"
  command=${command//\/srv\/bbs/$srv}
  command=${command//\/etc\/default\/kest/$scratch/etc-default-kest}
  rm "$srv/QBBS/echoorig.ctl"
  out=$(cd / && env -i PATH="$bin:/usr/bin:/bin" sh -c "$command" 2>&1) ||
    fail "the section's cron line with CR LF: $out"
  [ -z "$out" ] || fail "the section's cron line said: $out"
  [ "$(wc -l <"$srv/QBBS/echoorig.ctl")" = 5 ] || fail "the section's cron line wrote no five lines"
  ;;

*)
  fail "unknown step $step"
  ;;
esac
