#pragma once
// Finds the places in the program's sources that could let window events
// through without the waiting module knowing: a call of processEvents or
// sendPostedEvents, an event loop of its own (QEventLoop), and an exec()
// of anything but a modal dialog (whose loop waiting counts, as a modal
// window) or, in a main.cpp, the application's own main loop.
//
// It reads C++ as text: comments and string literals are blanked first, so
// only code counts; the type of an exec's receiver is found from its
// declaration in the same file (or the header of the same name), from the
// return type of the function that made it, and from the classes the
// sources derive from the dialog classes.

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace yieldscan {

struct Finding {
  QString file; // relative to the scanned root
  int line = 0;
  QString what;
};

struct SourceFile {
  QString path; // relative, with '/'
  QString text;
};

// `text` with every comment, string and character literal replaced by
// spaces (line ends kept, so offsets and line numbers stay).
QString CodeOnly(const QString &text);

// The findings of a set of sources read together (class bases and
// function return types are looked up across all of them).
QList<Finding> Scan(const QList<SourceFile> &files);

// The dialog classes the scan starts from: Qt's own.
QSet<QString> QtDialogClasses();

} // namespace yieldscan
