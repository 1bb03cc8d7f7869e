Const K = &HFF, L = "t"
x = -2 ^ 2 + 3 * 4 \ 3 Mod 2 - (1 Xor 3) Or Not 0 And 5 Eqv 6 Imp 7
y = "1" + 2 & 3 = "33" Is Nothing
r = 1.5E+3 + .5 + &O17 + True + Null
