10 print "{clr}{wht}HELLO, {red}C64{wht}!"
20 for I=1 to 5:print "{down}{rvon} {rvof}{cyn}";I:next
30 print "{home}{yel}{cbm-a}{shift-*}{cbm-s}"
40 rem {lgrn}ALL DONE
50 poke 53280,0:poke 53281,0:end
