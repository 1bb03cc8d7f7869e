#pragma once
// The last step of main() before the event loop: the program itself does
// nothing there (started.cpp). The start-up test builds the same main() with
// a probe in place of started.cpp that looks at the started program.

class Application;

void ProgramStarted(Application &application);
