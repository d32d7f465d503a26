10 print "{clr}{wht}HELLO{$7b}"
20 rem {rvon}cut{cbm-*}
30 data 1,{down}{down}{down},"a:b":goto 10
40 print{$3f}{$61}tn:input{$23}1,A:go{$a4}10
