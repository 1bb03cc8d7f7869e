If True Then x = 1 : y = 2 Else x = 3
If x Then
  z = 1
ElseIf y Then
  z = 2
Else
  z = 3
End If
r = _
  x + _
  y
Rem comment
' another
