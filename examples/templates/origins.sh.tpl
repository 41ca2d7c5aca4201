# Tonight's origin line of each echo, for shell scripts.  Made by tolva from
# origins.sh.tpl: edit the template, not this file.  A script takes it with
#   . /srv/bbs/origins.sh
# and then  origin_of FIDO_CHAT  prints that echo's line (status 1 for an
# echo it does not know).  Nothing in a line is expanded or run.
origin_of() {{
  case $1 in
{each}
    {tag|shell}) printf '%s\n' {origin|shell} ;;
{end}
    *) return 1 ;;
  esac
}}
