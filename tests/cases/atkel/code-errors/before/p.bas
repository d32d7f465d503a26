10 print "{clr}{bogus}"
20 print "{down*0}"
30 print "{256 down}{$1ff}"
40 rem {$00}
50 data {0}
60 print "{clr"
70 print "{clr}"
