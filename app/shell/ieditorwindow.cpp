#include "ieditorwindow.h"

#include "placeholdereditor.h"

#include <QWidget>

IEditorWindow::~IEditorWindow() = default;

namespace {
EditorWindowFactory &Factory() {
  static EditorWindowFactory factory;
  return factory;
}
} // namespace

void SetEditorWindowFactory(EditorWindowFactory factory) { Factory() = std::move(factory); }

IEditorWindow *CreateEditorWindow(frmMain &main) {
  if (Factory())
    if (IEditorWindow *editor = Factory()(main))
      return editor;
  return new PlaceholderEditor(main);
}

IEditorWindow *AsEditorWindow(QWidget *widget) { return dynamic_cast<IEditorWindow *>(widget); }
