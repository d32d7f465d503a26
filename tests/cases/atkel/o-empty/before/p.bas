10 print
