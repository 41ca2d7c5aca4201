#!/bin/sh
# Writes SETS.CTL, the example origin set, byte for byte as the editor saves
# one: number lines right-justified in three columns, origin lines filled
# with blanks to 60 characters, CR LF after every line.
set -eu
cd "$(dirname "$0")"
{
  printf '%3d\r\n' 2
  printf '%3d\r\n' 12
  printf '%3d\r\n' 3
  printf '%-60s\r\n' 'Starlight BBS * Where echoes meet at midnight'
  printf '%-60s\r\n' 'Starlight BBS * 14400 baud and a pot of coffee'
  printf '%-60s\r\n' 'Starlight BBS * Running QBBS since the floppy days'
  printf '%3d\r\n' 150
  printf '%3d\r\n' 1
  printf '%-60s\r\n' '  Starlight BBS * The file echo corner'
} > SETS.CTL
