#pragma once
// A message-box request that an outside automation client answers: the
// asking side writes Buttons (which opens a new request), Title and Prompt,
// raises Notify through SetNotify and waits until ButtonClicked is 0 or more.

#include "orbellecmds_export.h"

#include <QObject>
#include <QString>

class ORBELLE_CMDS_EXPORT MessageDialogue final : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  // Raises Notify once, whatever the value.
  void SetNotify(bool) { emit Notify(); }
  QString Title() const { return title_; }
  void setTitle(const QString &t) { title_ = t; }
  QString Prompt() const { return prompt_; }
  void setPrompt(const QString &p) { prompt_ = p; }
  qint16 Buttons() const { return buttons_; }
  // Stores the style and clears the answer to -1.
  void setButtons(qint16 b) {
    buttons_ = b;
    buttonClicked_ = -1;
  }
  qint16 ButtonClicked() const { return buttonClicked_; }
  void setButtonClicked(qint16 b) { buttonClicked_ = b; }

signals:
  void Notify();

private:
  QString title_;
  QString prompt_;
  qint16 buttons_ = 0;
  qint16 buttonClicked_ = 0;
};
