# FidoGate areas: each echo and its newsgroup, with tonight's origin line.
# Made by tolva from fidogate-areas.tpl: edit the template, not this file.
# Areas whose origin does not change stand here as in your areas file:
#FIDOGATE.TEST   fido.fidogate.test
{each}
{tag}   fido.{tag_lower}   -o {origin|quoted}
{end}
