10 print "HELLO"
20 goto 10
