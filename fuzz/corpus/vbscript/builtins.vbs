d = DateAdd("d", 1, #2/28/2024#)
r = Year(d) & Month(d) & Day(d) & DateDiff("m", #1/31/2024#, d) & FormatDateTime(d, 1) & Weekday(d)
r = r & FormatNumber(1234.5678, 2) & Hex(255) & Oct(8) & Round(2.5) & CInt("12") & Mid("abcdef", 2, 3) & InStr(1, "abc", "C", 1) & Replace("aaa", "a", "b", 2)
r = r & CDate("1/2/2000 10:00 PM") & TimeSerial(25, 61, 61) & DateSerial(2024, 13, 32)
