/*
 * Finds a widget's editor interface by a run-time cast; null gives null.
 */
#include "ieditorwindow.h"

#include <QWidget>

IEditorWindow::~IEditorWindow() = default;

IEditorWindow *AsEditorWindow(QWidget *widget) { return dynamic_cast<IEditorWindow *>(widget); }
