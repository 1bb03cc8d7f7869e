Function Loop1()
  Do
  Loop
End Function
Sub Deep(n)
  Deep n + 1
End Sub
