#pragma once
// Helpers every test area uses.
//
// Before each test the main() of the test executables points ORBELLE_DATA_DIR
// at a fresh temporary folder (removed after the test) and installs scripted
// dialogs, so tests never touch the user's files nor wait on a window.

#include "scripteddialogs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

// The data folder of the running test.
QString DataDir();
// Path of a file under tests/fixtures.
QString Fixture(const QString &relative);
// Copies a fixture into the data folder (under destName, default its own name); returns the new path.
QString CopyFixture(const QString &relative, const QString &destName = QString());
// Writes bytes to a file (folders created); returns the path.
QString WriteFile(const QString &path, const QByteArray &bytes);
QByteArray ReadFile(const QString &path);
// The scripted dialogs installed for the running test.
ScriptedDialogs &Dialogs();
// The prompts of every question the running test was asked, in order.
QStringList Prompts();
// The build's plug-in folder (bin/plugins).
QString PluginDir();
// Path of a resource file shipped in resources/.
QString Resource(const QString &relative);
// Points serial port `port` (Orbelle.ini [Ports] COM<port>) at `devicePath`,
// a simulator's pseudo-terminal or a path where none is.
void PointPortAt(int port, const QString &devicePath);

// A program run on a virtual screen of its own, as every test that needs a
// screen runs one: tests/support/virtualscreen.sh starts Xvfb, which picks
// a free display number itself, so tests started side by side never race
// for one. The program is `program` with `arguments`; the screen `size`
// ("1280x1024x24") ends with it. Empty when Xvfb is not installed (the
// test then skips).
QString VirtualScreen();
QStringList OnVirtualScreen(const QString &size, const QString &program, const QStringList &arguments = {});

} // namespace testsupport
