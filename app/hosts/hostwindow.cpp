#include "hostwindow.h"

#include <algorithm>

#include "accessiblenames.h"
#include "accesskeys.h"
#include "dialogs.h"
#include "hoststrings.h"
#include "icmds.h"
#include "keyboardaccess.h"
#include "windowplacement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>

namespace {
constexpr int kButtonWidth = 81;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 8;
constexpr int kChangedPanelWidth = 90;

// The size a page lays itself out at. A page of fixed size keeps it; a page
// built with layouts has no useful size of its own until it is shown (Qt's
// default 100 x 30), so it takes the size its layout asks for once polished,
// and never less than a size its form gave it.
QSize PageSize(QWidget *frame) {
  if (frame->minimumSize() == frame->maximumSize() && !frame->minimumSize().isEmpty())
    return frame->minimumSize();
  QLayout *layout = frame->layout();
  if (!layout)
    return frame->size();
  frame->ensurePolished();
  layout->activate();
  const QSize held = frame->testAttribute(Qt::WA_Resized) ? frame->size() : QSize(0, 0);
  QSize hint = frame->sizeHint();
  QSize least = frame->minimumSizeHint();
  // Wrapped texts ask for the height they need at a narrow guess of their
  // width; at the width the page really gets they need fewer lines, and a
  // page sized by the guess showed rows of empty space under its last line.
  if (layout->hasHeightForWidth()) {
    const int width = std::max({held.width(), hint.width(), least.width(), frame->minimumWidth()});
    if (const int needed = layout->totalHeightForWidth(width); needed > 0) {
      hint.setHeight(needed);
      least.setHeight(0);
    }
  }
  const QSize size = held.expandedTo(hint).expandedTo(least).expandedTo(frame->minimumSize());
  return size.boundedTo(frame->maximumSize());
}
// The right edge of the rightmost button a page shows (its Continue, Next,
// Back...; option buttons and check boxes are its fields): the page must
// never be cut short of it. 0 for a page without buttons.
int PageButtonsRight(const QWidget &page) {
  int right = 0;
  for (const QAbstractButton *button : page.findChildren<QAbstractButton *>()) {
    if (button->isCheckable() || !button->isVisibleTo(&page))
      continue;
    right = std::max(right, button->mapTo(&page, QPoint(button->width(), 0)).x());
  }
  return right;
}
} // namespace

HostWindow::HostWindow(HostShell *shell, std::shared_ptr<ICmds> cmds, bool changedIndicator, QWidget *parent)
    : QWidget(parent, Qt::Window), shell_(shell), cmds_(std::move(cmds)), changedIndicator_(changedIndicator),
      pageView_(new QScrollArea(this)), picFrame_(new QWidget), picButtons_(new QWidget(this)),
      sbStatusBar_(new QStatusBar(this)), treeView_(new QTreeView(picFrame_)) {
  setAttribute(Qt::WA_DeleteOnClose);
  picFrame_->setObjectName(QStringLiteral("picFrame"));
  picButtons_->setObjectName(QStringLiteral("picButtons"));
  sbStatusBar_->setObjectName(QStringLiteral("sbStatusBar"));
  sbStatusBar_->setSizeGripEnabled(false);
  sbStatusBar_->adjustSize();
  // Lies under the embedded frame; it only takes the focus when a close is refused.
  treeView_->setObjectName(QStringLiteral("TreeView1"));
  treeView_->setGeometry(0, 0, 1, 1);
  treeView_->setFocusPolicy(Qt::NoFocus);
  // The page holds the focus for the window (a click on it, the window's
  // own buttons) but is no Tab stop: Tab goes from field to field.
  picFrame_->setFocusPolicy(Qt::ClickFocus);
  picFrame_->resize(0, 0);
  // picFrame shows at its own size; where the document area leaves less
  // room, the page scrolls inside the window.
  pageView_->setObjectName(QStringLiteral("pageView"));
  pageView_->setFrameShape(QFrame::NoFrame);
  pageView_->setWidgetResizable(false);
  pageView_->setWidget(picFrame_);
  // The view only holds the page and scrolls to what takes the focus.
  pageView_->setFocusPolicy(Qt::NoFocus);
  pageView_->resize(0, 0);
  // Named by its title wherever it stands: a window placed in the main
  // window's document area is no top-level window, and a screen reader
  // would find it without a name, as it would the page (which holds the
  // focus after the window's own buttons) and the tree that holds it when a
  // close is refused.
  accessiblenames::NameByTitle(this, {picFrame_, treeView_});
  // A page that turns to its next step hides the control that had the
  // keyboard, and the toolkit hands it on to the next in the Tab order: one
  // of the window's own buttons, where Enter would end the tool. The new
  // step starts on its first field instead.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
    if (!old || !frame_ || !frame_->isAncestorOf(old) || old->isVisible() || !isVisible())
      return;
    if (now && (!isAncestorOf(now) || frame_->isAncestorOf(now)))
      return;
    QTimer::singleShot(0, this, [this] {
      const QWidget *focus = QApplication::focusWidget();
      if (frame_ && (!focus || (isAncestorOf(focus) && !frame_->isAncestorOf(focus))))
        focusFirstField();
    });
  });
}

HostWindow::~HostWindow() = default;

QPushButton *HostWindow::cmdButton(int index) const {
  const auto found = buttons_.find(index);
  return found == buttons_.end() ? nullptr : found->second;
}

QLabel *HostWindow::Panel(int panel) const {
  return panel >= 1 && panel <= static_cast<int>(panels_.size()) ? panels_[panel - 1].second : nullptr;
}

QLabel *HostWindow::panelByKey(const QString &key) const {
  for (const auto &[k, label] : panels_)
    if (!key.isEmpty() && k.compare(key, Qt::CaseInsensitive) == 0)
      return label;
  return nullptr;
}

void HostWindow::addButtons(std::initializer_list<int> indexes) {
  int x = 0;
  for (int index : indexes) {
    auto *button = new QPushButton(picButtons_);
    button->setObjectName(QStringLiteral("cmdButton_%1").arg(index));
    button->setText(hoststrings::Load(700 + index));
    button->setGeometry(x, 0, kButtonWidth, kButtonHeight);
    buttons_[index] = button;
    x += kButtonWidth + kButtonGap;
  }
  picButtons_->resize(qMax(0, x - kButtonGap), kButtonHeight);
}

QLabel *HostWindow::addPanel(const QString &key, bool stretch) {
  auto *label = new QLabel(sbStatusBar_);
  label->setObjectName(key.isEmpty() ? QStringLiteral("panel%1").arg(panels_.size() + 1) : key);
  if (!stretch)
    label->setFixedWidth(kChangedPanelWidth);
  sbStatusBar_->addPermanentWidget(label, stretch ? 1 : 0);
  panels_.emplace_back(key, label);
  return label;
}

void HostWindow::SetPanel(QLabel *panel, const QString &text) {
  if (!panel)
    return;
  panel->setPixmap(QPixmap());
  panel->setText(text + QLatin1Char(' '));
}

void HostWindow::setChanged(bool changed) {
  changed_ = changed;
  showChangedPanel(changed);
}

void HostWindow::showChangedPanel(bool changed) {
  QLabel *panel = panelByKey(QStringLiteral("CHANGED"));
  if (!changedIndicator_ || !panel)
    return;
  SetPanel(panel, changed ? hoststrings::Load(402) : QString());
  // The panel stands out while there are unsaved changes.
  panel->setStyleSheet(changed ? QStringLiteral("QLabel { color: #b00000; font-weight: bold; }") : QString());
}

void HostWindow::embedFrame(QWidget *frame) {
  if (!frame)
    return;
  frame_ = frame;
  frameHome_ = frame->parentWidget();
  const QSize size = PageSize(frame);
  frame->setParent(picFrame_);
  frame->setGeometry(0, 0, size.width(), size.height());
  frame->raise();
  picFrame_->setFixedSize(size);
  picFrame_->setEnabled(true);
  frame->setVisible(true);
  // A page that shows another of its steps may need more room than its first.
  frame->installEventFilter(this);
}

bool HostWindow::eventFilter(QObject *watched, QEvent *event) {
  if (watched == frame_ && event->type() == QEvent::LayoutRequest) {
    if (fitted_)
      growToPage();
    if (buttonsLast_)
      putButtonsLastInTabOrder();
    if (keysGiven_)
      giveAccessKeys();
  }
  return QWidget::eventFilter(watched, event);
}

void HostWindow::focusFirstField() {
  // A page's tabs are no field: a window with pages opens on the first field
  // of the page shown (Tab reaches the tabs from there).
  const auto pageTabs = [](QWidget *w) {
    while (w->focusProxy())
      w = w->focusProxy();
    // The tabs, or the arrows that scroll them.
    for (; w; w = w->parentWidget())
      if (qobject_cast<QTabBar *>(w))
        return true;
    return false;
  };
  // In the Tab order, which runs through the main window's other windows
  // too when this one stands in its document area.
  QWidget *tabs = nullptr;
  for (QWidget *w = picFrame_->nextInFocusChain(); w && w != picFrame_; w = w->nextInFocusChain()) {
    if (picFrame_->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
        w->isVisibleTo(picFrame_)) {
      if (pageTabs(w)) {
        tabs = tabs ? tabs : w;
        continue;
      }
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
  if (tabs)
    tabs->setFocus(Qt::TabFocusReason);
  else
    picFrame_->setFocus(Qt::OtherFocusReason);
}

void HostWindow::giveAccessKeys() {
  keysGiven_ = true;
  accesskeys::GiveWindow(this, accesskeys::MenuBarLetters(shell().MainWindow()));
}

void HostWindow::putButtonsLastInTabOrder() {
  buttonsLast_ = true;
  // A control made with a parent joins the Tab order at the end of its
  // window's, and so does a frame moved into the window (or the window
  // into the main window's document area): the buttons made with the
  // window would come before the page. They go after the last control of
  // the window (one that takes the focus: Qt orders only those).
  const QList<QPushButton *> buttons = picButtons_->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly);
  QWidget *last = nullptr;
  for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
    if (isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus && w->parentWidget() != picButtons_)
      last = w;
  if (!last)
    return;
  for (QPushButton *button : buttons) {
    QWidget::setTabOrder(last, button);
    last = button;
  }
}

void HostWindow::growToPage() {
  const QSize size = PageSize(frame_).expandedTo(picFrame_->size());
  if (size == picFrame_->size())
    return;
  picFrame_->setFixedSize(size);
  frame_->resize(size);
  // The window grows where the user has it, moving up or left as far as
  // keeps it inside the document area.
  std::optional<QPoint> place;
  if (const QWidget *outer = parentWidget(); outer && !isWindow())
    place = outer->pos();
  placeWindow(place);
}

void HostWindow::giveFrameBack() {
  if (!frame_)
    return;
  QWidget *frame = frame_;
  frame_ = nullptr;
  frame->removeEventFilter(this);
  // The form keeps its frame for the next window that carries it.
  frame->setParent(frameHome_);
  frame->move(0, 0);
}

void HostWindow::fitWindow(hostlayout::Kind kind, bool showButtons, bool showStatusBar) {
  fit_.kind = kind;
  fit_.showButtons = showButtons;
  fit_.showStatusBar = showStatusBar;
  fitted_ = true;
  placeWindow(std::nullopt);
}

hostlayout::Input HostWindow::layoutInput() const {
  hostlayout::Input in = fit_;
  in.frame = picFrame_->size();
  in.buttons = picButtons_->size();
  in.buttonHeight = kButtonHeight;
  in.statusHeight = sbStatusBar_->sizeHint().height();
  in.scrollBarExtent = pageView_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, pageView_);
  in.pageButtonsRight = PageButtonsRight(*picFrame_);
  return in;
}

hostlayout::Result HostWindow::layoutIn(const QSize &room) const {
  hostlayout::Input in = layoutInput();
  in.room = room;
  return hostlayout::Layout(in);
}

void HostWindow::applyLayout(const hostlayout::Result &out) {
  const hostlayout::Kind kind = fit_.kind;
  const int statusHeight = sbStatusBar_->sizeHint().height();
  pageView_->setGeometry(QRect(QPoint(0, 0), out.view));
  picButtons_->move(out.buttons);
  sbStatusBar_->setGeometry(0, out.statusTop, out.client.width(), statusHeight);
  sbStatusBar_->setVisible(kind != hostlayout::Kind::AddIn || fit_.showStatusBar);
  picButtons_->setVisible(kind != hostlayout::Kind::AddIn || fit_.showButtons);
  heldSize_ = out.client;
}

void HostWindow::placeWindow(std::optional<QPoint> topLeft) {
  const hostlayout::Result out = layoutIn(windowplacement::Room(this, shell().MainWindow()));
  wantedSize_ = out.client;
  applyLayout(out);
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  windowplacement::Place(this, out.client, shell().MainWindow(), topLeft);
  holdSize();
}

QSize HostWindow::sizeHint() const {
  if (!fitted_)
    return QWidget::sizeHint();
  // With room for a scroll bar along each side: a window given less height
  // than it wants scrolls its page down without losing the page's width to
  // the bar (it keeps no more than it needs of what it is given).
  const int bar = pageView_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, pageView_);
  return wantedSize_ + QSize(bar, bar);
}

QSize HostWindow::minimumSizeHint() const {
  if (!fitted_)
    return QWidget::minimumSizeHint();
  // Worked out from the page as it is now: a tool that turned to another
  // page may have its buttons elsewhere. It may take more than the window
  // wants for a page it shows whole: the page's scroll bar down its side.
  return hostlayout::Least(layoutInput()).client.boundedTo(sizeHint());
}

void HostWindow::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // Only a size given from outside while the size is held: the window's own
  // placing sets the held size first, and a maximised window holds none.
  if (!fitted_ || size() == heldSize_ || minimumSize() != maximumSize() || isMaximized())
    return;
  const hostlayout::Result out = layoutIn(size());
  applyLayout(out);
  if (out.client != size()) {
    // Less room than the buttons need: the window keeps the least it can.
    setFixedSize(out.client);
    if (QWidget *outer = parentWidget(); outer && !isWindow())
      outer->resize(out.client.grownBy(outer->contentsMargins()));
  }
}

void HostWindow::holdSize() {
  // The user cannot change the size by the border; a maximised window may
  // take any size up to the screen.
  if (isMaximized()) {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else if (heldSize_.isValid()) {
    setFixedSize(heldSize_);
  }
}

void HostWindow::setKeyButtons(int enterButton, std::optional<int> escapeButton) {
  enterButton_ = enterButton;
  escapeButton_ = escapeButton;
  if (QPushButton *button = cmdButton(enterButton))
    button->setDefault(true);
}

void HostWindow::keyPressEvent(QKeyEvent *event) {
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  // Buttons the tool hides (or a run has disabled) are not pressed by a key.
  const auto pressable = [](QPushButton *button) { return button && button->isEnabled() && button->isVisible(); };
  if (event->key() == Qt::Key_F1 && plain && cmdButton(2)) {
    // Also when the tool hides its buttons: the help is still its topic.
    cmdButton(2)->click();
  } else if (keyboardaccess::IsEnterKey(*event) && enterButton_) {
    if (QPushButton *button = cmdButton(*enterButton_); pressable(button))
      button->click();
  } else if (event->key() == Qt::Key_Escape && plain) {
    QPushButton *button = escapeButton_ ? cmdButton(*escapeButton_) : nullptr;
    // A tool that hides the button row (a wizard) closes as its Cancel
    // would; a button a run disabled is not pressed.
    if (pressable(button))
      button->click();
    else if (!button || !button->isVisibleTo(this))
      close();
  } else {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

void HostWindow::changeEvent(QEvent *event) {
  if (event->type() == QEvent::WindowStateChange)
    holdSize();
  QWidget::changeEvent(event);
}

HostWindow::CloseAnswer HostWindow::confirmClose(const QString &title, const std::function<void()> &save) {
  if (disableClose_) {
    treeView_->setFocus();
    return CloseAnswer::Busy;
  }
  if (changed_) {
    switch (MsgBox(hoststrings::Load(401), msgbox::YesNoCancel | msgbox::Exclamation, title)) {
    case msgbox::Yes: save(); break;
    case msgbox::No: break;
    default: treeView_->setFocus(); return CloseAnswer::Cancelled;
    }
  }
  return CloseAnswer::Close;
}

void HostWindow::returnToEditor() {
  HostEditor *active = editor();
  shell().ActiveFormChange(active ? active->Tag() : 0);
  shell().ShowPipettorName();
}

bool HostWindow::RunExecuting() const {
  const HostEditor *active = const_cast<HostWindow *>(this)->editor();
  return active && active->Executing();
}
