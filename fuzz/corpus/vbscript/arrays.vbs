Dim a(3), s
ReDim b(2)
b(1) = "x" & 2 + "3"
ReDim Preserve b(4)
For Each v In Split("a,b,c", ",")
  s = s & UCase(v)
Next
r = Join(b, "-") & UBound(b) & s
