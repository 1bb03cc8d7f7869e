#pragma once
// The help context numbers of the program's own windows; the command pages
// and the add-in tools carry theirs in their forms (HelpContextID). Each
// number is the identifier of a topic in the help file.

namespace helpcontext {

constexpr int MainWindow = 1000;
constexpr int PrintPreview = 1005;
constexpr int ToolBox = 1008;
constexpr int Validation = 1009;
constexpr int Run = 2001;
constexpr int Options = 2002;

// Every one of them, for the check that the help file has their topics.
constexpr int Windows[] = {MainWindow, PrintPreview, ToolBox, Validation, Run, Options};

} // namespace helpcontext
