# fidoconfig (husky hpt): tonight's origin line.  Made by tolva from
# hpt-origin.tpl: edit the template, not this file.  The main config takes
# it, in place of its own Origin line, with
#   include /etc/husky/origin.inc
# Give tolva a set of one echo: fidoconfig has one Origin.
{each}
Origin {origin|fidoconfig}
{end}
