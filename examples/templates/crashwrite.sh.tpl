#!/bin/sh
# Posts a notice into every echo, each with tonight's origin line of its
# own, as crashwrite packets for crashmail to toss (TOSSDIR ... NOSECURITY).
# Made by tolva from crashwrite.sh.tpl: edit the template, not this file.
# Set these here or in the environment:
[ -n "$PKTDIR" ] || PKTDIR=/var/spool/ftn/crashwrite  # where the packets go
[ -n "$FROMADDR" ] || FROMADDR=2:280/464               # the board's address
[ -n "$NOTICE" ] || NOTICE=/etc/ftn/notice.txt         # the text posted
[ -n "$SUBJECT" ] || SUBJECT='This week on the board'
set -e
{each}
crashwrite DIR "$PKTDIR" FROMADDR "$FROMADDR" AREA {tag|shell} SUBJECT "$SUBJECT" TEXT "$NOTICE" ORIGIN {origin|shell}
{end}
