#!/bin/sh
# Fresh origin lines for tonight's mail run, from several origin sets: the
# first set replaces echoorig.ctl, the others add their lines with /A, so
# that the file ends up with one line for every echo of every set.
#
# Every set is checked first (tolva --check): an origin line too long for
# the board's address, an empty one or one repeated within an echo is
# reported, and nothing is written, so the BBS keeps the echoorig.ctl of the
# last good run.  A set that cannot be read stops it the same way.
#
# Copy it to /usr/local/bin, change the settings below (or set them in the
# environment: cron, or Environment= in tolva.service), and run it as the
# BBS's user from cron or in tolva.service's ExecStart=.  It prints nothing
# when all went well, so cron mails only findings and failures.
#
# Exit status: 0 echoorig.ctl written from every set; 1 the checks found
# something (nothing written); otherwise tolva's status (see tolva(1)) of
# the first set that failed (64 when BBS_DIR cannot be entered).  A failure
# in the middle of the run itself (a full disk) leaves echoorig.ctl with
# the lines of the sets before it.

# The folder where the BBS reads echoorig.ctl.
BBS_DIR=${BBS_DIR:-/srv/bbs}
# The board's address, as its origin lines end: " * Origin: ... (ADDRESS)".
ADDRESS=${ADDRESS:-2:280/464}
# The origin sets in the order of the run, DOS names separated by blanks.
SETS=${SETS:-'FIDONET.SET LOCAL.SET C:\SETS\FUN.SET'}
# Where drive C: of those names lives.
DOS_DRIVE_C=${DOS_DRIVE_C:-/srv/bbs}
# "no" runs the sets even when the checks found something.
STOP_ON_FINDINGS=${STOP_ON_FINDINGS:-yes}

export DOS_DRIVE_C
set -f # a set's name is never a pattern
cd "$BBS_DIR" || exit 64

findings=0
for set in $SETS; do
  status=0
  tolva --check="$ADDRESS" "$set" || status=$?
  case $status in
    0) ;;
    1) findings=1 ;;
    *)
      echo "nightly.sh: $set cannot be used (tolva --check status $status); echoorig.ctl left as it was" >&2
      exit "$status"
      ;;
  esac
done
if [ "$findings" = 1 ] && [ "$STOP_ON_FINDINGS" != no ]; then
  echo "nightly.sh: mend the origin lines above; echoorig.ctl left as it was" >&2
  exit 1
fi

append=""
for set in $SETS; do
  status=0
  # -q: no banner and no wait message; a failure's cause still comes.
  tolva -q $append "$set" || status=$?
  if [ "$status" != 0 ]; then
    echo "nightly.sh: tolva $append $set ended with status $status" >&2
    exit "$status"
  fi
  append=/A
done
