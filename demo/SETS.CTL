  5
  6
  3
The Byte Barn BBS - C code, coffee and late nights          
The Byte Barn BBS - where pointers point home               
The Byte Barn BBS - (555) 123-4567, 24 hours                
  8
  2
The Byte Barn BBS - 73 de the sysop                         
The Byte Barn BBS - QSL via the message base                
  9
  1
The Byte Barn BBS - batch files and TSRs since 1989         
 10
  4
The Byte Barn BBS - doors open all night                    
The Byte Barn BBS - Trade Wars spoken here                  
The Byte Barn BBS - (L)ord of the Red Dragon                
The Byte Barn BBS - 14 nodes of pure fun                    
 12
  2
  The Byte Barn BBS * begin ... end;                        
The Byte Barn BBS - Turbo Pascal 5.5 and proud of it        
