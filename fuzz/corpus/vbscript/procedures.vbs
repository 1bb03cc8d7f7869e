Sub Swap(ByRef a, ByVal b)
  a = b : b = 0
End Sub
Private Function Grow(ByVal x, y)
  y = y + x : Grow = y
End Function
x = 1 : y = 2
Swap x, (y)
Call Swap(x, y)
r = Grow(3, y)
