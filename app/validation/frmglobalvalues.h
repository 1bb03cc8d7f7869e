#pragma once
// The global-value prompt: before a sequence that declares global values is
// validated or run, each selected Global Value command gets its default as
// start value, and those that ask for input get a row where the operator
// gives the value for this run.

#include "validation/validationinterfaces.h"

#include "documentref.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

// Row sizes, in twips.
namespace globalvaluelayout {
constexpr int kRowTop = 120;
constexpr int kCaptionHeight = 285;
constexpr int kRowPitch = kCaptionHeight + 50;
constexpr int kVisibleRows = 10;
inline int RowTop(int row) { return kRowTop + kRowPitch * row; }
// The height of the row stack inside the scrolling area.
inline int ScrollHeight(int rows) { return kRowPitch * rows + 240; }
// The frame grows with the rows up to ten, then scrolls.
inline int FrameHeight(int rows) { return kRowPitch * (rows < kVisibleRows ? rows : kVisibleRows) + 240; }
inline bool Scrolls(int rows) { return rows >= kVisibleRows; }
} // namespace globalvaluelayout

class frmGlobalValues final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kWidth = 6000;

  frmGlobalValues(IRunChainHost &host, IRunChain &chain, QWidget *parent = nullptr);
  ~frmGlobalValues() override;

  void setAutoValidate(bool on) { autoValidate_ = on; }
  qint16 VisibleCount() const { return visibleCount_; }

  // The row of list position index (index + 1 as in the list), or nullptr.
  QLineEdit *txtValue(int k) const;
  QCheckBox *chkValue(int k) const;
  QLabel *lblType(int k) const;
  QLabel *lblCaption(int k) const;
  QWidget *picFrame() const { return frame_; }
  QScrollArea *SSScroll1() const { return scroll_; }
  // Scrolling area content height, in twips.
  int ScrollableHeight() const { return scrollHeight_; }

  // Stores the row's value into its command (what leaving its box does).
  void txtValue_LostFocus(int k);
  void chkValue_Click(int k);
  // 0 OK, 1 Cancel, 2 Help.
  void cmdButton_Click(int index);

  // The text of a Numeric value as the run reads it.
  static QString NormaliseNumber(const QString &text);

protected:
  void closeEvent(QCloseEvent *event) override;
  // F1 shows the help, as the Help button.
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // The editor of the file the values are for; nullptr (the user told so)
  // once it has been closed.
  IValidationEditor *OwnEditor(bool sayClosed);
  struct Row {
    QString key;
    QLabel *caption = nullptr;
    QLineEdit *value = nullptr;
    QCheckBox *check = nullptr;
    QLabel *type = nullptr;
  };
  void BuildList();
  void StoreAll();

  IRunChainHost &host_;
  IRunChain &chain_;
  // The document of the file the window was opened for, without keeping it.
  DocumentRef document_;
  QString documentName_;
  bool autoValidate_ = false;
  qint16 visibleCount_ = 0;
  int scrollHeight_ = 0;
  bool closingByButton_ = false;
  QWidget *frame_ = nullptr;
  QScrollArea *scroll_ = nullptr;
  QWidget *rows_ = nullptr;
  QHash<int, Row> rowsByIndex_;
};
