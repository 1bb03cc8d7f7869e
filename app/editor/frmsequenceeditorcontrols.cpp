// The sequence editor window's controls: made with their designed sizes
// (in twips), named as the plug-ins and tests know them, and laid out again
// whenever the window, the separator or the error box changes.
#include "frmsequenceeditor.h"

#include "checkfollow.h"
#include "cmdtemplates.h"
#include "commandpane.h"
#include "editorlayout.h"
#include "editorlocks.h"
#include "editoroperations.h"
#include "editorstrings.h"
#include "icmdform.h"
#include "icmds.h"
#include "keyboardaccess.h"
#include "textstart.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

namespace {

// Designed sizes in twips.
constexpr int kTitlesHeight = 495;
constexpr int kSeparatorWidth = 45;
constexpr int kErrorsHeight = 975;
constexpr int kButtonsHeight = 495;
constexpr int kScrollThickness = 195;

int px(double twips) { return int(editorlayout::Whole(twips / editorlayout::kTwipsPerPixel)); }
double tw(int pixels) { return double(pixels) * editorlayout::kTwipsPerPixel; }
QRect pxRect(const editorlayout::Rect &r) {
  return QRect(px(r.left), px(r.top), qMax(0, px(r.width)), qMax(0, px(r.height)));
}

} // namespace

// The separator between tree and command area: dragged with the left
// button (it keeps the pointer until released), laid out on release.
class frmSequenceEditor::SeparatorBar final : public QWidget {
public:
  SeparatorBar(QWidget *parent, std::function<void(int)> moved, std::function<void()> released)
      : QWidget(parent), moved_(std::move(moved)), released_(std::move(released)) {
    setAutoFillBackground(true);
    setCursor(Qt::SplitHCursor);
  }

protected:
  void mouseMoveEvent(QMouseEvent *event) override {
    if (event->buttons() != Qt::LeftButton)
      return;
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(p);
    moved_(event->position().toPoint().x());
  }
  void mouseReleaseEvent(QMouseEvent *event) override {
    if (event->button() != Qt::LeftButton)
      return;
    setPalette(QPalette());
    released_();
  }

private:
  std::function<void(int)> moved_;
  std::function<void()> released_;
};

// The command area starts as large as the largest command frame; the window
// takes its place in the main window's document area.
void frmSequenceEditor::placeControls() {
  const auto templates = CmdTemplates();
  const int minW = templates ? templates->MinCmdWidth() : 0;
  const int minH = templates ? templates->MinCmdHeight() : 0;
  picFrame->resize(minW + px(120), minH + px(120));
  picCmd->resize(picFrame->size());

  if (parentWidget())
    setGeometry(PlaceInClientArea(parentWidget()->contentsRect().size()));
  picSeparatorBar->move(int((width() - picSeparatorBar->width()) / 2.5), picSeparatorBar->y());
}

void frmSequenceEditor::buildControls() {
  buildTitles();
  buildTree();
  buildCommandArea();
  buildButtons();
  buildStatusBar();
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  connect(Timer1, &QTimer::timeout, this, &frmSequenceEditor::onTimer);
}

// The strip above the tree: the lock boxes, the title and the pipettor's
// check result.
void frmSequenceEditor::buildTitles() {
  picTitles = new QWidget(this);
  picTitles->setObjectName(QStringLiteral("picTitles"));
  picTitles->setFixedHeight(px(kTitlesHeight));
  const QStringList lockCaptions{QStringLiteral("Edit lock"), QStringLiteral("Run lock")};
  for (int i = 0; i < 2; ++i) {
    chkLock[i] = new QCheckBox(lockCaptions[i], picTitles);
    chkLock[i]->setObjectName(QStringLiteral("chkLock"));
    chkLock[i]->setProperty("index", i);
  }
  lblTitle = new QLabel(QStringLiteral("Title"), picTitles);
  lblTitle->setObjectName(QStringLiteral("lblField"));
  lblTitle->setProperty("index", 5);
  txtDescription = new QLineEdit(picTitles);
  textstart::Keep(txtDescription);
  txtDescription->setObjectName(QStringLiteral("txtDescription"));
  // A screen reader names the file's title box by its caption, told apart
  // from the Title box of the group or procedure page shown below it.
  lblTitle->setBuddy(txtDescription);
  txtDescription->setAccessibleName(QStringLiteral("Sequence title"));
  lblPipettor = new QLabel(picTitles);
  lblPipettor->setObjectName(QStringLiteral("lblPipettor"));
  chkLock[0]->setGeometry(px(60), px(120), px(1200), px(255));
  chkLock[1]->setGeometry(px(1320), px(120), px(1200), px(255));
  lblTitle->setGeometry(px(2640), px(120), px(600), px(255));
  txtDescription->setGeometry(px(3240), px(60), px(4200), px(375));
  lblPipettor->setGeometry(px(7560), px(120), px(4000), px(255));
  connect(txtDescription, &QLineEdit::textEdited, this, &frmSequenceEditor::onDescriptionEdited);
  for (int i = 0; i < 2; ++i)
    FollowCheck(chkLock[i], this, [this, i] { locks_->chkLock_Click(i); });
}

// The command tree.
void frmSequenceEditor::buildTree() {
  tvwList = new QTreeWidget(this);
  tvwList->setObjectName(QStringLiteral("tvwList"));
  tvwList->setHeaderHidden(true);
  tvwList->setColumnCount(1);
  // What a screen reader calls the tree, and its one column (the toolkit
  // would number it "1").
  tvwList->setAccessibleName(QStringLiteral("Commands"));
  tvwList->setHeaderLabel(QStringLiteral("Commands"));
  tvwList->setUniformRowHeights(true);
  tvwList->installEventFilter(this);
  tvwList->viewport()->installEventFilter(this);
  connect(tvwList, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem *item, int column) { ops_->onItemChanged(item, column); });
  connect(tvwList, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
    if (!quiet_ && !busy_)
      SelectNode(item);
  });
  connect(tvwList, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
    if (quiet_ || busy_)
      return;
    collapsing_ = true;
    SelectNode(item);
  });
}

// The separator and the command area: the pane that holds a command's
// frame, its picture while another editor is in front, and its scroll bars;
// below it the reasons a command is invalid.
void frmSequenceEditor::buildCommandArea() {
  picSeparatorBar = new SeparatorBar(
      this, [this](int x) { separatorDragged(x); }, [this] { separatorReleased(); });
  picSeparatorBar->setObjectName(QStringLiteral("picSeparatorBar"));
  picSeparatorBar->setGeometry(px(3120), px(480), px(kSeparatorWidth), px(3375));

  picFrame = new QWidget(this);
  picFrame->setObjectName(QStringLiteral("picFrame"));
  picCmd = new QWidget(picFrame);
  picCmd->setObjectName(QStringLiteral("picCmd"));
  picBuffer = new QLabel(picFrame);
  picBuffer->setObjectName(QStringLiteral("picBuffer"));
  picBuffer->hide();
  picHsbScroll = new QWidget(picFrame);
  picHsbScroll->setObjectName(QStringLiteral("picHsbScroll"));
  hsbScroll = new QScrollBar(Qt::Horizontal, picHsbScroll);
  hsbScroll->setObjectName(QStringLiteral("hsbScroll"));
  vsbScroll = new QScrollBar(Qt::Vertical, picFrame);
  vsbScroll->setObjectName(QStringLiteral("vsbScroll"));
  vsbScroll->resize(px(kScrollThickness), px(2415));
  hsbScroll->resize(px(2655), px(kScrollThickness));
  picFrame->installEventFilter(this);
  picCmd->installEventFilter(this);
  picHsbScroll->installEventFilter(this);
  vsbScroll->installEventFilter(this);
  hsbScroll->installEventFilter(this);
  for (QScrollBar *bar : {hsbScroll, vsbScroll})
    connect(bar, &QScrollBar::valueChanged, this, [this] { ScrollCmd(); });

  txtErrors = new QPlainTextEdit(this);
  txtErrors->setObjectName(QStringLiteral("txtErrors"));
  txtErrors->setReadOnly(true);
  txtErrors->setAccessibleName(QStringLiteral("Command errors"));
  txtErrors->resize(px(4395), px(kErrorsHeight));
  txtErrors->hide();
}

void frmSequenceEditor::buildButtons() {
  picButtons = new QWidget(this);
  picButtons->setObjectName(QStringLiteral("picButtons"));
  picButtons->resize(px(4455), px(kButtonsHeight));
  const QList<QPair<int, QString>> buttons{{2, QStringLiteral("Help")},
                                           {6, QStringLiteral("Set")},
                                           {7, QStringLiteral("Undo")},
                                           {8, QStringLiteral("Test mode")}};
  int left = px(60);
  for (const auto &[index, caption] : buttons) {
    auto *button = new QPushButton(caption, picButtons);
    button->setObjectName(QStringLiteral("cmdButton"));
    button->setProperty("index", index);
    button->setGeometry(left, px(60), px(1095), px(375));
    left += px(1155);
    buttons_.insert(index, button);
    connect(button, &QPushButton::clicked, this, [this, i = index] { pane_->cmdButton_Click(i); });
  }
  cmdButton(8)->setEnabled(false);
}

void frmSequenceEditor::buildStatusBar() {
  sbStatusBar = new QStatusBar(this);
  sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
  sbStatusBar->setSizeGripEnabled(false);
  const QList<QPair<QString, QString>> panels{{QStringLiteral("Caption"), QString()},
                                              {QStringLiteral("Status"), QString()},
                                              {QStringLiteral("ValidFile"), QStringLiteral("Sequence")},
                                              {QStringLiteral("ValidCommands"), QStringLiteral("Commands")},
                                              {QStringLiteral("CmdKey"), QString()},
                                              {QStringLiteral("LastRun"), QString()}};
  for (const auto &[key, text] : panels) {
    auto *label = new QLabel(text, sbStatusBar);
    label->setObjectName(key);
    label->setToolTip(text);
    sbStatusBar->addWidget(label, 1);
    panels_.insert(key, label);
  }
}

// Tab goes the way the window reads: the lock boxes and the title along the
// top, the tree, the page beside it in its own order, then the reasons below
// the page and the pane's buttons at the bottom. A page put into the pane
// joins the Tab order at the window's end, after the buttons, and so is put
// in its place each time it is shown.
void frmSequenceEditor::orderTabs() {
  QWidget *page = shownForm_ && pane_->frameInPane() ? shownForm_->Frame() : nullptr;
  QWidget *last = tvwList;
  if (page)
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
      if (page->isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus)
        last = w;
  // Every other control keeps its place: the page's fields keep the order
  // its plug-in gave them. (The toolkit orders only controls that take the
  // keyboard: a page's last label is passed over.)
  QWidget::setTabOrder(last, txtErrors);
  QWidget *before = txtErrors;
  for (const int index : {2, 6, 7, 8}) {
    QWidget::setTabOrder(before, cmdButton(index));
    before = cmdButton(index);
  }
}

// Captions in the user's language where a text exists, as designed otherwise.
void frmSequenceEditor::applyLanguage() {
  auto apply = [](auto *control, int number) {
    const QString text = editorstrings::Load(number);
    if (!text.isEmpty())
      control->setText(text);
  };
  for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it)
    apply(it.value(), 700 + it.key());
  apply(chkLock[0], 600);
  apply(chkLock[1], 601);
  apply(lblTitle, 205);
}

QPushButton *frmSequenceEditor::cmdButton(int index) const { return buttons_.value(index); }

QRect frmSequenceEditor::PlaceInClientArea(const QSize &client) {
  const int w = int(editorlayout::Whole(client.width() * 0.95));
  const int h = int(editorlayout::Whole(client.height() * 0.95));
  return QRect(int((client.width() - w) * 0.5), int((client.height() - h) * 0.5), w, h);
}

void frmSequenceEditor::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  SizeControls();
}

void frmSequenceEditor::SizeControls() {
  if (!sbStatusBar)
    return;
  const int statusHeight = sbStatusBar->sizeHint().height();
  sbStatusBar->setGeometry(0, height() - statusHeight, width(), statusHeight);
  picTitles->setGeometry(0, 0, width(), picTitles->height());

  editorlayout::Input in;
  in.minimised = isMinimized();
  in.W = tw(width());
  in.H = tw(height());
  in.T = tw(picTitles->height());
  in.S = tw(statusHeight);
  in.E = txtErrors->isVisible() ? tw(txtErrors->height()) : 0;
  in.B = tw(picButtons->height());
  in.HB = tw(hsbScroll->height());
  in.VW = tw(vsbScroll->width());
  in.L = tw(picSeparatorBar->x());
  in.SW = tw(picSeparatorBar->width());
  in.treeLeft = tw(tvwList->x());
  const auto templates = CmdTemplates();
  in.MW = templates ? qint32(tw(templates->MinCmdWidth())) : 0;
  in.MH = templates ? qint32(tw(templates->MinCmdHeight())) : 0;
  in.previousHsbMax = qint16(hsbScroll->maximum());
  in.previousVsbMax = qint16(vsbScroll->maximum());
  const editorlayout::Result r = editorlayout::SizeControls(in);
  if (!r.laidOut)
    return;

  picSeparatorBar->setGeometry(pxRect(r.separator));
  tvwList->setGeometry(pxRect(r.tree));
  picFrame->setGeometry(pxRect(r.frame));
  txtErrors->setGeometry(QRect(pxRect(r.errors).topLeft(), QSize(px(r.errors.width), txtErrors->height())));
  picButtons->setGeometry(QRect(pxRect(r.buttons).topLeft(), QSize(px(r.buttons.width), picButtons->height())));
  auto applyRange = [](QScrollBar *bar, const editorlayout::ScrollRange &range) {
    bar->setMaximum(px(range.max));
    bar->setSingleStep(qMax(1, px(range.smallChange)));
    bar->setPageStep(qMax(1, px(range.largeChange)));
  };
  if (r.hsbStripShown) {
    applyRange(hsbScroll, r.hsbRange);
    picHsbScroll->show();
  } else {
    picHsbScroll->hide();
    hsbScroll->setValue(0);
  }
  if (r.vsbShown) {
    applyRange(vsbScroll, r.vsbRange);
    vsbScroll->show();
  } else {
    vsbScroll->hide();
    vsbScroll->setValue(0);
  }
  picHsbScroll->setGeometry(pxRect(r.hsbStrip));
  if (r.hsb)
    hsbScroll->setGeometry(pxRect(*r.hsb));
  vsbScroll->setGeometry(pxRect(r.vsb));
  picCmd->resize(px(r.cmdWidth), px(r.cmdHeight));
  vsbScroll->raise();
  picHsbScroll->raise();
  if (shownForm_ && pane_->frameInPane())
    shownForm_->Frame()->resize(PageSize());
}

QSize frmSequenceEditor::PageSize() const {
  // A page stretched under the scroll bars would put its right-hand and
  // bottom controls where no bar reaches them: it takes the part of the pane
  // the bars leave free, but never less than the largest command needs.
  const auto templates = const_cast<frmSequenceEditor *>(this)->CmdTemplates();
  const int needW = templates ? templates->MinCmdWidth() : 0;
  const int needH = templates ? templates->MinCmdHeight() : 0;
  int width = picCmd->width();
  int height = picCmd->height();
  if (!vsbScroll->isHidden())
    width = qMin(width, qMax(vsbScroll->x(), needW));
  if (!picHsbScroll->isHidden())
    height = qMin(height, qMax(picHsbScroll->y(), needH));
  return QSize(width, height);
}

void frmSequenceEditor::ScrollCmd() {
  picCmd->move(-hsbScroll->value(), -vsbScroll->value());
  if (picCmd->isVisible())
    focusTree();
}

void frmSequenceEditor::separatorDragged(int x) {
  const double left = editorlayout::SeparatorDragLeft(tw(picSeparatorBar->x()), tw(x), tw(width()));
  const int statusHeight = sbStatusBar->sizeHint().height();
  picSeparatorBar->setGeometry(px(left), picSeparatorBar->y(), picSeparatorBar->width(),
                               qMax(0, height() - picSeparatorBar->y() - px(5) - statusHeight));
}

void frmSequenceEditor::separatorReleased() {
  SizeControls();
  focusTree();
}
