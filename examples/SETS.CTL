  2
 12
  3
Starlight BBS * Where echoes meet at midnight               
Starlight BBS * 14400 baud and a pot of coffee              
Starlight BBS * Running QBBS since the floppy days          
150
  1
  Starlight BBS * The file echo corner                      
