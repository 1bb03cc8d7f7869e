#include "frmprint.h"

#include "accessiblenames.h"
#include "cmdfields.h"
#include "dialogs.h"
#include "hosts/hoststrings.h"
#include "hosts/windowplacement.h"
#include "keyboardaccess.h"
#include "pagepicture.h"
#include "previewlayout.h"
#include "printerdestination.h"
#include "sequenceprintout.h"
#include "shell/helpcontexts.h"
#include "zkprint.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace {
constexpr int kHelpContext = helpcontext::PrintPreview;
// Twips: the page's distance from the frame's corner, and the least frame
// height worth laying out.
constexpr int kPageMargin = 240;
constexpr int kMinFrameHeight = 1000;

bool RunPrinterSetupDialog(QPrinter &printer, QWidget *parent) {
  return FrmPrint::NewPrinterSetupDialog(printer, parent)->exec() == QDialog::Accepted;
}

// A page of the preview is a picture of the paper: a screen reader tells it
// as a picture (named by its number, its text read as its description),
// not as a panel that only holds other controls.
QAccessibleInterface *PageInterface(const QString &className, QObject *object) {
  if (className == QLatin1String("zkprint::PagePicture") && object && object->isWidgetType())
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
  return nullptr;
}

class BusyCursor {
public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

FrmPrint::FrmPrint(HostShell *shell, std::shared_ptr<CmdFields> document, std::shared_ptr<CmdTemplates> templates,
                   QWidget *parent)
    : QWidget(parent, Qt::Window), shell_(shell), document_(std::move(document)), templates_(std::move(templates)),
      printer_(std::make_shared<QPrinter>(QPrinter::HighResolution)), setupDialog_(RunPrinterSetupDialog),
      print_(new zkprint::ZKPrint(this)), toolbar_(new QToolBar(this)), statusBar_(new QStatusBar(this)),
      pageCountPanel_(new QLabel(statusBar_)), fileNamePanel_(new QLabel(statusBar_)), frame_(new QWidget(this)),
      vsb_(new QScrollBar(Qt::Vertical, frame_)), strip_(new QWidget(frame_)),
      hsb_(new QScrollBar(Qt::Horizontal, strip_)) {
  setObjectName(QStringLiteral("frmPrint"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(hoststrings::Load(5));
  accessiblenames::NameByTitle(this);
  toolbar_->setObjectName(QStringLiteral("tbrToolbar"));
  statusBar_->setObjectName(QStringLiteral("sbrStatusBar"));
  statusBar_->setSizeGripEnabled(false);
  frame_->setObjectName(QStringLiteral("picFrame"));
  frame_->setAutoFillBackground(true);
  frame_->setBackgroundRole(QPalette::Dark);
  vsb_->setObjectName(QStringLiteral("vsbScroll"));
  strip_->setObjectName(QStringLiteral("picHsbScroll"));
  hsb_->setObjectName(QStringLiteral("hsbScroll"));
  // The bars follow the page; the keyboard stops at the buttons and the page.
  vsb_->setFocusPolicy(Qt::NoFocus);
  hsb_->setFocusPolicy(Qt::NoFocus);
  strip_->resize(hsb_->sizeHint().width(), hsb_->sizeHint().height());
  vsb_->resize(vsb_->sizeHint());
  pageCountPanel_->setObjectName(QStringLiteral("PageCount"));
  pageCountPanel_->setText(QStringLiteral("Page 1 of 1"));
  pageCountPanel_->setToolTip(QStringLiteral("Page 1 of 1"));
  fileNamePanel_->setObjectName(QStringLiteral("Filename"));
  statusBar_->addPermanentWidget(pageCountPanel_);
  statusBar_->addPermanentWidget(fileNamePanel_, 1);

  auto *first = new zkprint::PagePicture(frame_);
  first->setObjectName(QStringLiteral("picPrint_1"));
  pages_.push_back(first);
  strip_->raise();
  vsb_->raise();

  connect(vsb_, &QScrollBar::valueChanged, this, &FrmPrint::positionPage);
  connect(hsb_, &QScrollBar::valueChanged, this, &FrmPrint::positionPage);
  connect(print_, &zkprint::ZKPrint::NewPage, this, &FrmPrint::onNewPage);

  buildToolbar();
  readablePage(first);
  // Escape closes the preview wherever the keyboard is in it.
  auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  this->shell().EnablePrintSetup(true);
  resetPreview();
  setPanel(fileNamePanel_, QStringLiteral("Sequence file '") +
                               (document_ ? document_->FileInfo().Filename : QString()) + QLatin1Char('\''));
}

FrmPrint::~FrmPrint() {
  // The engine may still hold a page picture; it goes first.
  delete print_;
  print_ = nullptr;
}

void FrmPrint::buildToolbar() {
  struct Button {
    const char *key;
    const char *theme;
    QStyle::StandardPixmap icon;
  };
  // Icons of the desktop theme, with the style's own where the theme has none.
  const std::vector<std::vector<Button>> groups = {
      {{"_15", "go-first", QStyle::SP_MediaSkipBackward},
       {"_17", "go-previous", QStyle::SP_MediaSeekBackward},
       {"_18", "go-next", QStyle::SP_MediaSeekForward},
       {"_16", "go-last", QStyle::SP_MediaSkipForward}},
      {{"_06", "document-print", QStyle::SP_DialogSaveButton},
       {"_20", "document-properties", QStyle::SP_FileDialogDetailedView}},
      {{"_25", "view-refresh", QStyle::SP_BrowserReload}},
      {{"_22", "help-contents", QStyle::SP_MessageBoxQuestion}},
  };
  toolbar_->setIconSize(QSize(16, 16));
  for (const auto &group : groups) {
    toolbar_->addSeparator();
    for (const Button &button : group) {
      const QString key = QString::fromLatin1(button.key);
      const QIcon icon = QIcon::fromTheme(QString::fromLatin1(button.theme), style()->standardIcon(button.icon));
      // The button shows its picture; its text names it to a screen reader.
      QAction *action = toolbar_->addAction(icon, hoststrings::ToolTip(key.mid(1)));
      action->setObjectName(key);
      action->setToolTip(hoststrings::ToolTip(key.mid(1)));
      connect(action, &QAction::triggered, this, [this, key] { ButtonClick(key); });
      // Tab goes along the buttons, then to the page.
      if (QWidget *widget = toolbar_->widgetForAction(action)) {
        widget->setFocusPolicy(Qt::TabFocus);
        widget->setAccessibleName(action->text());
        if (lastButton_)
          setTabOrder(lastButton_, widget);
        lastButton_ = widget;
      }
    }
  }
}

int FrmPrint::toPixels(double twips) const {
  const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

int FrmPrint::toTwips(int pixels) const {
  const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  return static_cast<int>(std::lround(pixels * 1440.0 / dpi));
}

void FrmPrint::setPanel(QLabel *panel, const QString &text) {
  panel->setPixmap(QPixmap());
  panel->setText(text + QLatin1Char(' '));
}

void FrmPrint::readablePage(zkprint::PagePicture *page) {
  static const bool told = [] {
    QAccessible::installFactory(PageInterface);
    return true;
  }();
  Q_UNUSED(told);
  // The page is a stop of the keyboard, after the buttons, and reads as its
  // number with its text.
  page->setFocusPolicy(Qt::StrongFocus);
  if (lastButton_)
    setTabOrder(lastButton_, page);
}

void FrmPrint::namePages() {
  for (int i = 1; i <= static_cast<int>(pages_.size()); ++i) {
    zkprint::PagePicture *page = pages_[i - 1];
    page->setAccessibleName(hoststrings::Load(406) + QStringLiteral(" %1/%2").arg(i).arg(pageCount_));
    QStringList lines;
    for (const zkprint::DrawnItem &item : page->Destination()->Items())
      if (item.kind == zkprint::DrawnItem::Kind::Text && !item.text.trimmed().isEmpty())
        lines << item.text;
    page->setAccessibleDescription(lines.join(u'\n'));
  }
}

zkprint::PagePicture *FrmPrint::PagePicture(int index) const {
  return index >= 1 && index <= static_cast<int>(pages_.size()) ? pages_[index - 1] : nullptr;
}

QSize FrmPrint::printerPageTwips() const {
  // The printable area, as the printer destination measures its pages.
  const QRectF points = printer_->pageLayout().paintRect(QPageLayout::Point);
  return QSize(static_cast<int>(std::lround(points.width() * 20)), static_cast<int>(std::lround(points.height() * 20)));
}

void FrmPrint::sizePageToPrinter(zkprint::PagePicture *page) {
  const QSize size = printerPageTwips();
  page->SetPageSize(size.width(), size.height());
  // Lines and pages break where the printer's will: measured at the screen's
  // resolution, a font is a little taller or wider than on paper, and the
  // preview counted a page the printout does not have.
  page->Destination()->SetMeasureDevice(printer_);
}

void FrmPrint::removePagesAfter(int count) {
  while (static_cast<int>(pages_.size()) > qMax(1, count)) {
    delete pages_.back();
    pages_.pop_back();
  }
}

void FrmPrint::showOnly(int index) {
  for (int i = 1; i <= static_cast<int>(pages_.size()); ++i)
    pages_[i - 1]->setVisible(i == index);
}

void FrmPrint::resetPreview() {
  removePagesAfter(1);
  pages_[0]->Clear();
  hsb_->setValue(0);
  vsb_->setValue(0);
  currentPage_ = 1;
  sizePageToPrinter(pages_[0]);
  PlaceWindow();
}

void FrmPrint::PlaceWindow() {
  const QWidget *main = shell().MainWindow();
  const QSize client = windowplacement::AreaSize(this, main);
  if (!client.isValid())
    return;
  const QRect rect =
      previewlayout::WindowRect(toTwips(client.width()), toTwips(client.height()), toTwips(pages_[0]->width()));
  const QRect pixels(toPixels(rect.x()), toPixels(rect.y()), toPixels(rect.width()), toPixels(rect.height()));
  windowplacement::Place(this, pixels.size(), main, pixels.topLeft());
  layoutFrame();
}

void FrmPrint::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  layoutFrame();
}

void FrmPrint::layoutFrame() {
  const int toolbarHeight = toolbar_->sizeHint().height();
  const int statusHeight = statusBar_->sizeHint().height();
  toolbar_->setGeometry(0, 0, width(), toolbarHeight);
  statusBar_->setGeometry(0, height() - statusHeight, width(), statusHeight);
  const int available = height() - toolbarHeight - statusHeight;
  // A window too low for a frame keeps its last layout.
  if (available <= toPixels(kMinFrameHeight))
    return;
  frame_->setGeometry(0, toolbarHeight, width(), available);

  previewlayout::Frame f;
  f.size = frame_->size();
  zkprint::PagePicture *page = PagePicture(currentPage_);
  f.page = page ? page->size() : QSize();
  f.scrollBarWidth = vsb_->sizeHint().width();
  f.scrollBarHeight = hsb_->sizeHint().height();
  f.margin = toPixels(kPageMargin);
  const previewlayout::FrameLayout out = previewlayout::LayoutFrame(f);

  strip_->setGeometry(out.strip);
  strip_->setVisible(out.stripVisible);
  hsb_->setGeometry(out.horizontal.geometry);
  hsb_->setRange(0, out.horizontal.maximum);
  hsb_->setSingleStep(qMax(1, out.horizontal.singleStep));
  hsb_->setPageStep(qMax(1, out.horizontal.pageStep));
  vsb_->setGeometry(out.vertical.geometry);
  vsb_->setVisible(out.vertical.visible);
  vsb_->setRange(0, out.vertical.maximum);
  vsb_->setSingleStep(qMax(1, out.vertical.singleStep));
  vsb_->setPageStep(qMax(1, out.vertical.pageStep));
  positionPage();
  update();
}

void FrmPrint::positionPage() {
  zkprint::PagePicture *page = PagePicture(currentPage_);
  if (!page)
    return;
  page->move(previewlayout::PagePosition(toPixels(kPageMargin), hsb_->value(), vsb_->value()));
  // The page takes the keyboard unless the user has gone on to a button of
  // the window: a page built again or scrolled does not take it back.
  const QWidget *focus = QApplication::focusWidget();
  const bool onButton = focus && isAncestorOf(focus) && !qobject_cast<const zkprint::PagePicture *>(focus);
  if (page->isVisible() && !onButton)
    page->setFocus();
}

void FrmPrint::onNewPage() {
  currentPage_ = print_->Page().Number() + 1;
  zkprint::PagePicture *page = PagePicture(currentPage_);
  if (!page) {
    page = new zkprint::PagePicture(frame_);
    page->setObjectName(QStringLiteral("picPrint_%1").arg(currentPage_));
    page->hide();
    page->stackUnder(strip_);
    readablePage(page);
    pages_.push_back(page);
  }
  // Sizing the page also blanks it: nothing from an earlier preview shows through.
  sizePageToPrinter(page);
  print_->SetDestination(page->Destination());
  print_->SetPause(false);
}

void FrmPrint::DoPreview() {
  if (printing_ || !document_)
    return;
  {
    QScopedValueRollback<bool> printing(printing_, true);
    BusyCursor busy;
    currentPage_ = 1;
    sizePageToPrinter(pages_[0]);
    printout::PrepareEngine(*print_, *document_, templates_.get(), false);
    print_->SetDestination(pages_[0]->Destination());
    print_->StartPrint();
    pageCount_ = qMax(1, currentPage_);
    currentPage_ = 1;
    // Pages left over from a longer preview are not part of this one.
    removePagesAfter(pageCount_);
    namePages();
    showOnly(currentPage_);
    layoutFrame();
    setPanel(pageCountPanel_, hoststrings::Load(406) + QStringLiteral(" %1/%2").arg(currentPage_).arg(pageCount_));
  }
  if (closeAfterPrint_)
    close();
}

void FrmPrint::DoPrint() {
  if (printing_ || !document_)
    return;
  if (printer_->outputFormat() == QPrinter::PdfFormat && printer_->outputFileName().isEmpty()) {
    MsgBox(QStringLiteral("No printer is available. Choose a printer or a PDF file under Printer setup."),
           msgbox::Exclamation, windowTitle());
    return;
  }
  {
    QScopedValueRollback<bool> printing(printing_, true);
    BusyCursor busy;
    printout::PrepareEngine(*print_, *document_, templates_.get(), true);
    print_->StartPrint(std::make_shared<zkprint::PrinterDestination>(printer_));
    // The printer's document is ended; the preview keeps its pages and count.
    print_->SetDestination(PagePicture(currentPage_)->Destination());
  }
  if (closeAfterPrint_)
    close();
}

std::unique_ptr<QPrintDialog> FrmPrint::NewPrinterSetupDialog(QPrinter &printer, QWidget *parent) {
  auto dialog = std::make_unique<QPrintDialog>(&printer, parent);
  dialog->setWindowTitle(hoststrings::ToolTip(QStringLiteral("20")));
  // The set-up only chooses the printer and its settings; printing is the
  // preview's Print button. A button reading "Print" here printed nothing.
  for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>())
    if (QPushButton *ok = box->button(QDialogButtonBox::Ok))
      ok->setText(hoststrings::Load(700));
  return dialog;
}

void FrmPrint::DoPrinterSetUp() {
  if (printing_)
    return;
  update();
  printer_->setPageOrientation(print_->Page().Orientation() == zkprint::QuilloLandscape ? QPageLayout::Landscape
                                                                                        : QPageLayout::Portrait);
  if (setupDialog_)
    setupDialog_(*printer_, this);
  const bool landscape = printer_->pageLayout().orientation() == QPageLayout::Landscape;
  print_->Page().SetOrientation(landscape ? zkprint::QuilloLandscape : zkprint::QuilloPortrait);
  resetPreview();
  DoPreview();
}

void FrmPrint::ButtonClick(const QString &key) {
  if (printing_)
    return;
  int previous = currentPage_;
  if (key == QLatin1String("_15")) {
    currentPage_ = 1;
  } else if (key == QLatin1String("_17")) {
    currentPage_ = currentPage_ == 1 ? 1 : currentPage_ - 1;
    previous = currentPage_ + 1;
  } else if (key == QLatin1String("_18")) {
    currentPage_ = currentPage_ == pageCount_ ? currentPage_ : currentPage_ + 1;
    previous = currentPage_ - 1;
  } else if (key == QLatin1String("_16")) {
    currentPage_ = pageCount_;
  } else if (key == QLatin1String("_06")) {
    DoPrint();
  } else if (key == QLatin1String("_20")) {
    DoPrinterSetUp();
    layoutFrame();
  } else if (key == QLatin1String("_22")) {
    shell().ShowHelpTopic(kHelpContext);
  } else if (key == QLatin1String("_25")) {
    pages_[0]->Clear();
    DoPreview();
  }
  if (!print_ || closeAfterPrint_)
    return;
  if (zkprint::PagePicture *page = PagePicture(previous))
    page->hide();
  if (zkprint::PagePicture *page = PagePicture(currentPage_))
    page->show();
  layoutFrame();
  setPanel(pageCountPanel_, hoststrings::Load(406) + QStringLiteral(" %1/ %2").arg(currentPage_).arg(pageCount_));
}

void FrmPrint::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    shell().ShowHelpTopic(kHelpContext);
    event->accept();
    return;
  }
  // Escape closes the preview, as it closes the other windows of the program.
  if (keyboardaccess::CloseOnEscape(*this, *event))
    return;
  QWidget::keyPressEvent(event);
}

void FrmPrint::closeEvent(QCloseEvent *event) {
  if (printing_) {
    // The engine works on this window's pages: stop it, and close once it has returned.
    event->ignore();
    closeAfterPrint_ = true;
    print_->StopPrint();
    print_->SetPause(false);
    return;
  }
  shell().RemoveLoadedForm(tag_);
  shell().EnablePrintSetup(false);
  HostEditor *active = shell().ActiveEditor();
  shell().ActiveFormChange(active ? active->Tag() : 0);
  event->accept();
}
