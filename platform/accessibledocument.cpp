/*
 * Gives a flagged QTextEdit an accessible interface of the document role, made by a factory that
 * is registered with Qt on the first marking. The interface keeps no copy of text, caret or
 * selection: it reads them from the widget when asked and changes them by handing the widget a new
 * cursor. Offsets that come in from a screen reader are turned into cursors in one place, which
 * clamps them to the text.
 */
#include "accessibledocument.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace accessibledocument {

namespace {

const char kDocument[] = "orbelleDocument";

class DocumentPage final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
  explicit DocumentPage(QTextEdit *page) : QAccessibleWidget(page, QAccessible::Document) {}

  // The cast matters: the text interface is a second base at its own address, which a plain void
  // pointer to this object would miss.
  void *interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface)
      return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
  }

  // The text is read through the text interface, not as one value.
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Value ? QString() : QAccessibleWidget::text(t);
  }

  void selection(int selectionIndex, int *startOffset, int *endOffset) const override {
    const QTextCursor cursor = page()->textCursor();
    const bool any = selectionIndex == 0 && cursor.hasSelection();
    *startOffset = any ? cursor.selectionStart() : 0;
    *endOffset = any ? cursor.selectionEnd() : 0;
  }
  int selectionCount() const override { return page()->textCursor().hasSelection() ? 1 : 0; }
  // The widget has a single selection, so adding one replaces what was selected.
  void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
  void removeSelection(int selectionIndex) override {
    if (selectionIndex != 0)
      return;
    // textCursor() returns a copy, so the change shows only once it is set back.
    QTextCursor cursor = page()->textCursor();
    cursor.clearSelection();
    page()->setTextCursor(cursor);
  }
  void setSelection(int selectionIndex, int startOffset, int endOffset) override {
    if (selectionIndex != 0)
      return;
    page()->setTextCursor(cursorAt(startOffset, endOffset));
  }

  int cursorPosition() const override { return page()->textCursor().position(); }
  void setCursorPosition(int position) override { page()->setTextCursor(cursorAt(position, position)); }

  QString text(int startOffset, int endOffset) const override {
    // Each separator becomes exactly one character, so offsets into the result still match
    // document positions.
    QString text = cursorAt(startOffset, endOffset).selectedText();
    // Paragraphs end in the document's own separator; a reader wants lines.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n')).replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
  }
  // The document counts its closing paragraph separator too: "abc" counts 4 and gives 3, an empty
  // page gives 0.
  int characterCount() const override { return std::max(0, page()->document()->characterCount() - 1); }

  QRect characterRect(int offset) const override {
    const QTextCursor cursor = cursorAt(offset, offset);
    QRect rect = page()->cursorRect(cursor);
    const QString next = text(offset, offset + 1);
    // At the end of the text there is no next character, so a space's width stands in; a line
    // break may measure 0 and still gets 1 pixel.
    rect.setWidth(std::max(1, page()->fontMetrics().horizontalAdvance(next.isEmpty() ? QStringLiteral(" ") : next)));
    return QRect(page()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
  }
  int offsetAtPoint(const QPoint &point) const override {
    const QPoint local = page()->viewport()->mapFromGlobal(point);
    // cursorForPosition answers with the nearest position even for a point outside, hence the
    // check first.
    if (!page()->viewport()->rect().contains(local))
      return -1;
    return page()->cursorForPosition(local).position();
  }
  void scrollToSubstring(int startIndex, int endIndex) override {
    const QRect from = page()->cursorRect(cursorAt(startIndex, startIndex));
    const QRect to = page()->cursorRect(cursorAt(endIndex, endIndex));
    QScrollBar *bar = page()->verticalScrollBar();
    // cursorRect is relative to the viewport, so its top is the distance still to scroll: with the
    // bar at 300 and the start at 120, the bar goes to 420. A start above the view has a negative
    // top and scrolls back.
    if (!page()->viewport()->rect().contains(from) || !page()->viewport()->rect().contains(to))
      bar->setValue(bar->value() + from.top());
  }
  QString attributes(int offset, int *startOffset, int *endOffset) const override {
    *startOffset = *endOffset = offset;
    return {};
  }

private:
  QTextEdit *page() const { return static_cast<QTextEdit *>(widget()); }
  // The anchor goes to `from` and the caret to `to`, in either order. QTextCursor refuses a
  // position out of range and stays where it was, so both are clamped: in a text of 10 characters,
  // 8 to 50 selects 8 to 10.
  QTextCursor cursorAt(int from, int to) const {
    const int last = characterCount();
    QTextCursor cursor(page()->document());
    cursor.setPosition(std::clamp(from, 0, last));
    cursor.setPosition(std::clamp(to, 0, last), QTextCursor::KeepAnchor);
    return cursor;
  }
};

QAccessibleInterface *DocumentFactory(const QString &, QObject *object) {
  // The cast also accepts subclasses such as QTextBrowser, so the class name is not needed.
  auto *page = qobject_cast<QTextEdit *>(object);
  if (!page || !page->property(kDocument).toBool())
    return nullptr;
  return new DocumentPage(page);
}

} // namespace

void MarkAsDocument(QTextEdit *page) {
  static bool installed = false;
  if (!installed) {
    installed = true;
    QAccessible::installFactory(DocumentFactory);
  }
  if (page)
    page->setProperty(kDocument, true);
}

} // namespace accessibledocument
