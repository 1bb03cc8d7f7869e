#include "zkprint.h"

#include "printerdestination.h"
#include "statuswindow.h"
#include "waiting.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScopedValueRollback>

#include <cmath>
#include <limits>

namespace zkprint {

namespace {
// Spacing in the destination's units (twips): rule to text, header to body,
// and the gap kept between the body and the footer band.
constexpr double kRuleGap = 20;
constexpr double kHeaderGap = 60;
constexpr double kFooterGap = 80;
const QString kLineEnd = QStringLiteral("\r\n");

QColor ruleColour() {
  if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    return QGuiApplication::palette().color(QPalette::ButtonText);
  return Qt::black;
}

// Rounds a measure into 32 bits, half to even; nothing when out of range.
std::optional<qint32> toExtent(double value) {
  if (!std::isfinite(value))
    return std::nullopt;
  const double rounded = std::nearbyint(value);
  if (rounded < std::numeric_limits<qint32>::min() || rounded > std::numeric_limits<qint32>::max())
    return std::nullopt;
  return static_cast<qint32>(rounded);
}

QString pageText(qint16 number) { return QStringLiteral("Page ") + QString::number(number); }
} // namespace

ZKPrint::ZKPrint(QObject *parent) : QObject(parent) {}

ZKPrint::~ZKPrint() = default;

void ZKPrint::StopPrint() {
  // The flag lives with the print in progress; without one there is nothing to stop.
  if (status_)
    status_->SetStopPrint(true);
}

bool ZKPrint::stopped() const { return status_ && status_->StopPrint(); }

PrintResult ZKPrint::StartPrint(std::shared_ptr<PrintDestination> oDestination) {
  // A handler that starts a second print while one runs gets nowhere.
  if (printing_)
    return PrintResult::Failed;
  QScopedValueRollback<bool> printing(printing_, true);

  status_ = std::make_unique<StatusWindow>();
  if (showStatus_)
    status_->ShowForm();

  if (oDestination)
    destination_ = std::move(oDestination);
  else if (!destination_)
    destination_ = std::make_shared<PrinterDestination>();

  const PrintResult result = run();
  // A stopped or failed print still ends the printer's document, so the
  // pages made so far come out and the printer is free for the next job.
  if (result != PrintResult::Finished)
    endPrinterDocument();
  status_.reset();
  return result;
}

void ZKPrint::endPrinterDocument() {
  if (const std::shared_ptr<PrintDestination> destination = destination_; destination && destination->IsPrinter())
    destination->EndDoc();
}

bool ZKPrint::applyFont(PrintDestination &destination, const Section &section) {
  return destination.SetFont(section.FontName(), section.FontSize(), section.FontBold(), section.FontItalic());
}

PrintResult ZKPrint::run() {
  {
    const std::shared_ptr<PrintDestination> destination = destination_;
    if (!destination)
      return PrintResult::Failed;
    if (destination->IsPrinter())
      destination->SetOrientation(page_.Orientation()); // a refused value leaves the printer as it was

    // A section whose font the destination refuses is left out of the print
    // (its text only); the rest of the page still prints.
    bodyShown_ = applyFont(*destination, body_);
    // The footer band is measured in the footer's own font, which is the one
    // the footer is printed in; "Page 1" is reserved even without page
    // numbers. A refused footer font leaves the destination's font to measure with.
    applyFont(*destination, footer_);
    const std::optional<double> pageLine = destination->TextHeight(pageText(1));
    const std::optional<double> footerLines = destination->TextHeight(footer_.Text());
    const std::optional<double> height = destination->ScaleHeight();
    if (!pageLine || !footerLines || !height)
      return PrintResult::Failed;
    const std::optional<qint32> band = toExtent(*pageLine + *footerLines + page_.BottomMargin() + kFooterGap);
    if (!band)
      return PrintResult::Failed;
    const std::optional<qint32> limit = toExtent(*height - *band);
    if (!limit)
      return PrintResult::Failed;
    footer_.extent_ = *band;
    body_.extent_ = *limit;
  }

  page_.SetNumber(1);
  printPageHeader();

  const QString text = bodyShown_ ? body_.Text() : QString();
  const qsizetype length = text.size();
  QString line;
  for (qsizetype i = 0; i < length; ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\r')) {
      if (!pageTest(line) || !printBodyLine(line))
        return PrintResult::Failed;
      line.clear();
      if (i + 1 < length && text.at(i + 1) == QLatin1Char('\n'))
        ++i;
    } else {
      // A surrogate pair is one character: never split it across lines.
      const qsizetype size = (c.isHighSurrogate() && i + 1 < length && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
      const QString character = text.mid(i, size);
      i += size - 1;
      const std::shared_ptr<PrintDestination> destination = destination_;
      if (!destination)
        return PrintResult::Failed;
      const std::optional<double> width = destination->TextWidth(line + character);
      const std::optional<double> scaleWidth = destination->ScaleWidth();
      if (!width || !scaleWidth)
        return PrintResult::Failed;
      if (*width >= *scaleWidth - page_.LeftMargin() - page_.RightMargin()) {
        if (!pageTest(line) || !printBodyLine(line))
          return PrintResult::Failed;
        line.clear();
      }
      line += character;
    }
    if (stopped())
      return PrintResult::Stopped;
    status_->SetProgress(i + 1, length);
  }

  // The last line obeys the page test like every other one.
  if (!line.isEmpty()) {
    if (!pageTest(line) || !printBodyLine(line))
      return PrintResult::Failed;
    if (stopped())
      return PrintResult::Stopped;
  }
  printPageFooter();
  if (const std::shared_ptr<PrintDestination> destination = destination_; destination && destination->IsPrinter())
    destination->EndDoc();
  return PrintResult::Finished;
}

bool ZKPrint::printBodyLine(const QString &line) {
  const std::shared_ptr<PrintDestination> destination = destination_;
  if (!destination)
    return false;
  destination->SetCurrentX(page_.LeftMargin());
  if (!destination->Print(line))
    return false;
  // Keeps Cancel, the status window and the client's own windows live.
  waiting::Yield();
  return true;
}

bool ZKPrint::pageTest(const QString &line) {
  const std::shared_ptr<PrintDestination> destination = destination_;
  if (!destination)
    return false;
  const std::optional<double> height = destination->TextHeight(line);
  if (!height)
    return false;
  if (destination->CurrentY() + *height > body_.extent_)
    return breakPage();
  return true;
}

bool ZKPrint::breakPage() {
  printPageFooter();
  if (!autoNewPage_)
    pauseForNewPage();
  // The destination may have been replaced while the engine waited.
  const std::shared_ptr<PrintDestination> destination = destination_;
  if (!destination || (destination->IsPrinter() && !destination->NewPage()))
    return false;
  if (page_.Number() == std::numeric_limits<qint16>::max())
    return false;
  page_.SetNumber(static_cast<qint16>(page_.Number() + 1));
  printPageHeader();
  return true;
}

void ZKPrint::pauseForNewPage() {
  pause_ = true;
  emit NewPage(page_.Number());
  // One-second steps that let window events run, until the client lets go
  // of the page or the print is stopped.
  while (pause_ && !stopped())
    waiting::WaitUntil([this] { return !pause_ || stopped(); }, 1000);
}

bool ZKPrint::printSectionLines(PrintDestination &destination, const QString &text) {
  // Lines end only at a carriage return with its line feed; a last line
  // without one is printed when it holds anything.
  const QStringList lines = text.split(kLineEnd);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i == lines.size() - 1 && lines.at(i).isEmpty())
      break;
    destination.SetCurrentX(page_.LeftMargin());
    if (!destination.Print(lines.at(i)))
      return false;
  }
  return true;
}

void ZKPrint::printPageHeader() {
  status_->SetPageLabel(QStringLiteral("Preparing page %1, please wait ...").arg(page_.Number()));
  const std::shared_ptr<PrintDestination> destination = destination_;
  if (!destination)
    return;
  if (!applyFont(*destination, header_)) {
    // Without its font the header is left out and the body starts at the top.
    destination->SetCurrentX(page_.LeftMargin());
    destination->SetCurrentY(page_.TopMargin());
    applyFont(*destination, body_);
    return;
  }
  destination->SetCurrentY(page_.TopMargin());
  if (!printSectionLines(*destination, header_.Text()))
    return;
  const std::optional<double> height = destination->TextHeight(header_.Text());
  if (!height)
    return;
  if (header_.Border().Bottom() > 0) {
    const std::optional<double> width = destination->ScaleWidth();
    if (!width)
      return;
    destination->SetDrawWidth(header_.Border().Bottom());
    const double y = page_.TopMargin() + *height + kRuleGap;
    if (!destination->Line(page_.LeftMargin(), y, *width - page_.RightMargin(), y, ruleColour()))
      return;
  }
  destination->SetCurrentX(page_.LeftMargin());
  destination->SetCurrentY(page_.TopMargin() + *height + kHeaderGap);
  applyFont(*destination, body_);
}

void ZKPrint::printPageFooter() {
  const std::shared_ptr<PrintDestination> destination = destination_;
  if (!destination || !applyFont(*destination, footer_))
    return;
  const QString number = page_.PageNumbers() ? pageText(page_.Number()) : QString();
  const std::optional<double> footerLines = destination->TextHeight(footer_.Text());
  const std::optional<double> numberLine = destination->TextHeight(number);
  const std::optional<double> height = destination->ScaleHeight();
  const std::optional<double> width = destination->ScaleWidth();
  if (!footerLines || !numberLine || !height || !width)
    return;
  const double y0 = *height - *footerLines - *numberLine - page_.BottomMargin();

  destination->SetCurrentY(y0 - kRuleGap);
  destination->SetCurrentX(page_.LeftMargin());
  if (footer_.Border().Top() > 0) {
    destination->SetDrawWidth(footer_.Border().Top());
    if (!destination->Line(page_.LeftMargin(), y0 - kRuleGap, *width - page_.RightMargin(), y0 - kRuleGap,
                           ruleColour()))
      return;
  }
  destination->SetCurrentY(y0);
  destination->SetCurrentX(page_.LeftMargin());
  if (!printSectionLines(*destination, footer_.Text()))
    return;
  const std::optional<double> numberWidth = destination->TextWidth(number);
  if (!numberWidth)
    return;
  // Centred between the margins, under the footer text.
  destination->SetCurrentX(page_.LeftMargin() + (*width - *numberWidth - page_.LeftMargin() - page_.RightMargin()) / 2);
  destination->Print(number);
}

} // namespace zkprint
