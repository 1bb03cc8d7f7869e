#pragma once
// A VBScript file as a lab writes one, of about the size asked for: blocks
// of plate helpers, logging, dilution arithmetic and checks, each block's
// procedures numbered apart, with comments, strings, loops, Select Case and
// line continuations. Every procedure is a Function or Sub of its own, so a
// large file lists many procedures.

#include <QByteArray>

namespace labscript {

inline QByteArray Block(int n) {
  const QByteArray i = QByteArray::number(n);
  return "' ---- Plate block " + i +
         ": well names, volumes and the run log ----\r\n"
         "Function WellName" +
         i +
         "(row, col)\r\n"
         "  Dim letters\r\n"
         "  letters = \"ABCDEFGHIJKLMNOP\"\r\n"
         "  If row < 1 Or row > 16 Or col < 1 Or col > 24 Then\r\n"
         "    WellName" +
         i +
         " = \"\"\r\n"
         "    Exit Function\r\n"
         "  End If\r\n"
         "  WellName" +
         i +
         " = Mid(letters, row, 1) & Right(\"0\" & CStr(col), 2)\r\n"
         "End Function\r\n"
         "\r\n"
         "Sub LogVolume" +
         i +
         "(volume, ByVal tip)\r\n"
         "  Dim fso, f\r\n"
         "  Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
         "  Set f = fso.OpenTextFile(\"C:\\Lab\\Logs\\volumes.txt\", 8, True)\r\n"
         "  f.WriteLine \"Tip \" & tip & \": \" & FormatNumber(volume, 2) & \" uL\" _\r\n"
         "    & \" at \" & Now()\r\n"
         "  f.Close\r\n"
         "End Sub\r\n"
         "\r\n"
         "' Volume of stock for one well of a serial dilution.\r\n"
         "Function Dilution" +
         i +
         "(stock, target, total, steps)\r\n"
         "  Dim k, v, factor\r\n"
         "  factor = 1\r\n"
         "  For k = 1 To steps Step 1\r\n"
         "    v = total * target / stock * factor\r\n"
         "    Select Case k Mod 4\r\n"
         "      Case 0, 1\r\n"
         "        factor = factor * 2\r\n"
         "      Case 2\r\n"
         "        factor = factor + 0.5\r\n"
         "      Case Else\r\n"
         "        factor = factor - 0.25\r\n"
         "    End Select\r\n"
         "  Next\r\n"
         "  Do While v > 1000\r\n"
         "    v = v / 10\r\n"
         "  Loop\r\n"
         "  Dilution" +
         i +
         " = Round(v, 2)\r\n"
         "End Function\r\n"
         "\r\n"
         "Function CheckVolume" +
         i +
         "(v)\r\n"
         "  CheckVolume" +
         i +
         " = (v >= 5 And v <= 280) Or IsEmpty(v)\r\n"
         "End Function\r\n"
         "\r\n";
}

// Blocks up to at least `bytes` (one block at the least).
inline QByteArray Script(qsizetype bytes) {
  QByteArray text = "Option Explicit\r\nDim runCount\r\nrunCount = 0\r\n\r\n";
  text.reserve(bytes + 2048);
  for (int n = 1; n == 1 || text.size() < bytes; ++n)
    text += Block(n);
  return text;
}

// Procedures a script of `blocks` blocks declares.
constexpr int kProceduresPerBlock = 4;

} // namespace labscript
