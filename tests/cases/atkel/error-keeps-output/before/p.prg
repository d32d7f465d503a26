the old program
