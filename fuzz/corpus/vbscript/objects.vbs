Set f = CreateObject("Scripting.FileSystemObject")
Set t = GetObject(, "x")
r = MsgBox("hi") & InputBox("q")
