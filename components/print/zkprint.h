#pragma once
// The print engine: lays out a header, a long body and a footer onto pages
// of a printer or of page pictures. Body lines break at the right margin
// (inside a word if need be) and at carriage returns; a page ends when the
// next line would reach into the footer band; every page gets the header,
// the footer and, when asked, "Page n" centred under the footer.
//
// With AutoNewPage off the engine announces every finished page with NewPage
// and waits, letting window events run, until the client clears Pause (a
// preview hands it the next page picture as Destination first) or stops the
// print. Everything runs on the user-interface thread.

#include "page.h"
#include "printdestination.h"
#include "section.h"
#include "zkprint_export.h"

#include <QObject>
#include <memory>

namespace zkprint {

class StatusWindow;

enum class PrintResult {
  Finished, // every page printed, the printer's document ended
  Stopped,  // stopped by StopPrint or Cancel
  Failed,   // the destination could not be measured or drawn on
};

class ZKPRINT_EXPORT ZKPrint final : public QObject {
  Q_OBJECT
public:
  explicit ZKPrint(QObject *parent = nullptr);
  ~ZKPrint() override;

  Section &Body() { return body_; }
  Section &Header() { return header_; }
  Section &Footer() { return footer_; }
  zkprint::Page &Page() { return page_; }

  // Prints the sections. A given destination becomes the Destination; with
  // none given and none set, the default printer is used. Never throws and
  // never reports to the user: the result says how the print ended.
  PrintResult StartPrint(std::shared_ptr<PrintDestination> oDestination = {});

  std::shared_ptr<PrintDestination> Destination() const { return destination_; }
  // May be replaced while a print runs (from a NewPage handler); the next
  // drawing step uses the new one.
  void SetDestination(std::shared_ptr<PrintDestination> destination) { destination_ = std::move(destination); }

  // Stops the print in progress after the character being laid out.
  void StopPrint();
  void SetAutoNewPage(bool on) { autoNewPage_ = on; }
  bool AutoNewPage() const { return autoNewPage_; }
  void SetShowStatus(bool on) { showStatus_ = on; }
  bool ShowStatus() const { return showStatus_; }
  // Set by the engine when it waits after a page; the client clears it to go on.
  void SetPause(bool on) { pause_ = on; }
  bool Pause() const { return pause_; }

  // The status window of the print in progress; null when none runs.
  StatusWindow *Status() const { return status_.get(); }

signals:
  // A page is finished and the engine waits (AutoNewPage off).
  void NewPage(qint16 iPageNumber);

private:
  PrintResult run();
  bool stopped() const;
  // Prints the page header, the footer; each ends quietly at its first failure.
  void printPageHeader();
  void printPageFooter();
  bool printSectionLines(PrintDestination &destination, const QString &text);
  // Breaks the page when the line would reach below the body limit.
  bool pageTest(const QString &line);
  bool breakPage();
  void pauseForNewPage();
  bool printBodyLine(const QString &line);
  bool applyFont(PrintDestination &destination, const Section &section);
  void endPrinterDocument();

  Section body_;
  Section header_;
  Section footer_;
  zkprint::Page page_;
  std::shared_ptr<PrintDestination> destination_;
  bool showStatus_ = true;
  bool autoNewPage_ = true;
  bool pause_ = false;
  bool printing_ = false;
  bool bodyShown_ = true; // the destination took the body's font

  std::unique_ptr<StatusWindow> status_;
};

} // namespace zkprint
