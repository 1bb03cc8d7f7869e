#pragma once
// Helpers of the sequence file tests.

#include "cmdfields.h"
#include "testsupport.h"

#include <QApplication>
#include <QWidget>

namespace filetest {

// Points the document at a file of the test's data folder.
inline void SetTarget(CmdFields &doc, const QString &name) {
  doc.FileInfo().Path = testsupport::DataDir();
  doc.FileInfo().Filename = name;
}

// The progress window, when one is on the screen.
inline QWidget *VisibleProgressWindow() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == u"frmLoading" && w->isVisible())
      return w;
  return nullptr;
}

} // namespace filetest
