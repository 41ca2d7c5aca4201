; GoldED+: a Group block for each echo with tonight's origin line.  Made by
; tolva from golded-groups.tpl: edit the template, not this file.  golded.cfg
; takes it with the line
;   INCLUDE /home/sysop/golded/origins.cfg
{each}
Group {tag}
  Origin {origin|quoted}
EndGroup
{end}
