#pragma once
// The guard of the tools that move the instrument themselves (the change
// wizards, the instrument settings page): while a sequence runs on the
// instrument they send nothing.

#include <QString>

class QObject;

QString RunGuardText();

// When the host window `host` reports a run executing: tells the operator
// (a message box titled `title`, or the host's title when that is empty,
// and the host's status panel) and returns
// true; the caller then sends nothing. False otherwise.
bool RefuseDuringRun(QObject *host, const QString &title);
