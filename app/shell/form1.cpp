/*
 * Builds a window filled by one text box, which is public so that callers write their listing
 * straight into it.
 */
#include "form1.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

Form1::Form1(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Debug"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Text1 = new QPlainTextEdit(QStringLiteral("Text1"), this);
  Text1->setObjectName(QStringLiteral("Text1"));
  QFont font(QStringLiteral("Courier New"));
  // The hint makes Qt substitute another fixed-pitch font where Courier New is missing.
  font.setStyleHint(QFont::Monospace);
  font.setPointSizeF(8.25);
  Text1->setFont(font);
  Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(Text1);
  resize(480, 360);
}
