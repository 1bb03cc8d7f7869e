#include "textstart.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTimer>

namespace textstart {

namespace {

class Keeper final : public QObject {
public:
  explicit Keeper(QLineEdit *edit) : QObject(edit), edit_(edit), ownToolTip_(edit->toolTip()) {
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this, [this] { Apply(false); });
    Apply(false);
  }

  // keepCursor: only the tool tip follows (a new size or font).
  void Apply(bool keepCursor) {
    // The user typing in the box keeps the cursor where it is; a box that
    // only shows a text (the head and tips in the toolbar, which may hold
    // the focus as the first control of the window) shows a new text from
    // its beginning.
    const bool inUse = !edit_->isReadOnly() && (edit_->hasFocus() || edit_->window()->focusWidget() == edit_);
    if (!keepCursor && !inUse)
      edit_->setCursorPosition(0);
    applying_ = true;
    edit_->setToolTip(Fits() ? ownToolTip_ : edit_->text());
    applying_ = false;
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    // A box being destroyed is a line edit no more.
    if (watched == edit_ && qobject_cast<QLineEdit *>(watched)) {
      switch (event->type()) {
      case QEvent::Resize:
      case QEvent::FontChange:
      case QEvent::Show: Apply(true); break;
      case QEvent::FocusIn:
        // Reached from the keyboard (or first in a window that comes up),
        // the box selects its whole text, which leaves the cursor, and the
        // view, at its end: the selection stays, turned to end at the start.
        QTimer::singleShot(0, this, [this] {
          const qsizetype length = edit_->text().size();
          if (length > 0 && edit_->selectionStart() == 0 && edit_->selectedText().size() == length &&
              edit_->cursorPosition() == length)
            edit_->setSelection(static_cast<int>(length), -static_cast<int>(length));
        });
        break;
      case QEvent::FocusOut: {
        // Leaving the box for another control shows the beginning again; a
        // menu or another window taking the focus for a while does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
          edit_->setCursorPosition(0);
        Apply(true);
        break;
      }
      case QEvent::ToolTipChange:
        if (!applying_ && Fits())
          ownToolTip_ = edit_->toolTip();
        break;
      default: break;
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  bool Fits() const {
    // The text's room: the box less its frame and the text margins.
    const QMargins margins = edit_->textMargins();
    const int room = edit_->contentsRect().width() - margins.left() - margins.right() - 4;
    return edit_->fontMetrics().horizontalAdvance(edit_->text()) <= room;
  }

  QLineEdit *edit_;
  QString ownToolTip_;
  bool applying_ = false;
};

const char *const kKept = "orbelleTextStart";

} // namespace

void Keep(QLineEdit *edit) {
  if (!edit || edit->property(kKept).toBool())
    return;
  edit->setProperty(kKept, true);
  new Keeper(edit);
}

} // namespace textstart
