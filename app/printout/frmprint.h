#pragma once
// The print preview: the printout of one sequence document, a page at a
// time in a scrollable frame, with a tool bar that moves between pages,
// prints, sets the printer up, builds the preview again and shows help.
// Every action works on the document the preview was opened for.

#include "hosts/hostshell.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class CmdFields;
class CmdTemplates;
class QLabel;
class QPrinter;
class QScrollBar;
class QStatusBar;
class QToolBar;

namespace zkprint {
class PagePicture;
class ZKPrint;
} // namespace zkprint

class QPrintDialog;

class FrmPrint final : public QWidget {
  Q_OBJECT
public:
  // The printer set-up dialog: edits the printer; false when cancelled.
  using PrinterSetupDialog = std::function<bool(QPrinter &printer, QWidget *parent)>;

  FrmPrint(HostShell *shell, std::shared_ptr<CmdFields> document, std::shared_ptr<CmdTemplates> templates,
           QWidget *parent = nullptr);
  ~FrmPrint() override;

  // Builds the preview pages anew from the document.
  void DoPreview();
  // Prints the document on the printer; the preview stays as it is.
  void DoPrint();
  // The printer set-up dialog, the new orientation, then the preview anew.
  void DoPrinterSetUp();
  // Sizes the window for its first page and places it in the area it opens
  // in; the frame is laid out again.
  void PlaceWindow();
  // A tool bar button by its key ("_15" first page ... "_22" help).
  void ButtonClick(const QString &key);

  // The engine lays out or prints this window's pages: a close stops it
  // and is made once it has returned.
  bool Printing() const { return printing_; }
  int CurrentPage() const { return currentPage_; }
  int PageCount() const { return pageCount_; }
  // Page picture `index` (from 1); null when there is none.
  zkprint::PagePicture *PagePicture(int index) const;
  int PagePictureCount() const { return static_cast<int>(pages_.size()); }
  std::shared_ptr<QPrinter> Printer() const { return printer_; }
  void setPrinterSetupDialog(PrinterSetupDialog dialog) { setupDialog_ = std::move(dialog); }
  // The dialog the printer set-up shows by default: the printer's dialog,
  // whose button that takes the choice reads "OK" (it prints nothing).
  static std::unique_ptr<QPrintDialog> NewPrinterSetupDialog(QPrinter &printer, QWidget *parent);
  zkprint::ZKPrint *Engine() const { return print_; }

  QToolBar *tbrToolbar() const { return toolbar_; }
  QStatusBar *sbrStatusBar() const { return statusBar_; }
  QWidget *picFrame() const { return frame_; }
  QScrollBar *vsbScroll() const { return vsb_; }
  QWidget *picHsbScroll() const { return strip_; }
  QScrollBar *hsbScroll() const { return hsb_; }

  int Tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

protected:
  void resizeEvent(QResizeEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  // F1 shows the window's help topic, as its Help button.
  void keyPressEvent(QKeyEvent *event) override;

private:
  void buildToolbar();
  // A page a screen reader and the keyboard reach.
  void readablePage(zkprint::PagePicture *page);
  // Each page reads as its number and its text.
  void namePages();
  void resetPreview();
  void layoutFrame();
  void positionPage();
  void onNewPage();
  void sizePageToPrinter(zkprint::PagePicture *page);
  void showOnly(int index);
  void removePagesAfter(int count);
  QSize printerPageTwips() const;
  int toPixels(double twips) const;
  int toTwips(int pixels) const;
  static void setPanel(QLabel *panel, const QString &text);
  HostShell &shell() { return shell_ ? *shell_ : bareShell_; }

  HostShell *shell_;
  HostShell bareShell_;
  std::shared_ptr<CmdFields> document_;
  std::shared_ptr<CmdTemplates> templates_;
  std::shared_ptr<QPrinter> printer_;
  PrinterSetupDialog setupDialog_;
  zkprint::ZKPrint *print_;
  QToolBar *toolbar_;
  QStatusBar *statusBar_;
  QLabel *pageCountPanel_;
  QLabel *fileNamePanel_;
  QWidget *frame_;
  QScrollBar *vsb_;
  QWidget *strip_;
  QScrollBar *hsb_;
  std::vector<zkprint::PagePicture *> pages_;
  QWidget *lastButton_ = nullptr;
  int currentPage_ = 1;
  int pageCount_ = 1;
  int tag_ = 0;
  bool printing_ = false;
  bool closeAfterPrint_ = false;
};
