#pragma once
// The listing window: a plain text window into which the validation window
// writes a text listing of a sequence. One instance, created on first use
// (frmMain::ListingWindow) and reused.

#include <QWidget>

class QPlainTextEdit;

class Form1 final : public QWidget {
  Q_OBJECT
public:
  explicit Form1(QWidget *parent = nullptr);
  QPlainTextEdit *Text1 = nullptr;
};
