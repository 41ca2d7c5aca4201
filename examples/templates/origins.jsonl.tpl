{each}
{{"area": {area}, "tag": {tag|json}, "origin": {origin|json}}}
{end}
