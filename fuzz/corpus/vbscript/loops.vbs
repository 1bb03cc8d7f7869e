Option Explicit
Dim i, j, t
For i = 10 To 1 Step -2
  For j = 1 To 3
    If j = 2 Then Exit For
    t = t + i * j
  Next
Next
Do While t > 0 : t = t \ 2 : Loop
Do : t = t + 1 : Loop Until t >= 3
While t < 5 : t = t + 1 : Wend
