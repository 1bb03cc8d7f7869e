On Error Resume Next
x = 5 Mod 0
n = Err.Number
Err.Clear
Err.Raise 1000, "src", "text"
On Error GoTo 0
Select Case n
Case 1 To 10, 12
 r = 1
Case Is > 10
 r = 2
Case Else
 r = 3
End Select
