#pragma once
// The text and font of one part of a printed page (header, body or footer).
// Sections belong to the engine that made them; clients fill them in before
// starting a print.

#include "border.h"
#include "zkprint_export.h"

#include <QString>

namespace zkprint {

class ZKPRINT_EXPORT Section final {
public:
  Section(const Section &) = delete;
  Section &operator=(const Section &) = delete;

  QString FontName() const { return fontName_; }
  void SetFontName(const QString &name) { fontName_ = name; }
  bool FontBold() const { return fontBold_; }
  void SetFontBold(bool bold) { fontBold_ = bold; }
  bool FontItalic() const { return fontItalic_; }
  void SetFontItalic(bool italic) { fontItalic_ = italic; }
  // Points, kept as the client wrote them; converted when the font is applied.
  QString FontSize() const { return fontSize_; }
  void SetFontSize(const QString &size) { fontSize_ = size; }
  // Lines are separated by carriage return and line feed.
  QString Text() const { return text_; }
  void SetText(const QString &text) { text_ = text; }
  // The same object on every call.
  zkprint::Border &Border() { return border_; }
  const zkprint::Border &Border() const { return border_; }

private:
  friend class ZKPrint;
  Section() = default;

  QString fontName_ = QStringLiteral("Ariel");
  bool fontBold_ = false;
  bool fontItalic_ = false;
  QString fontSize_ = QStringLiteral("10");
  QString text_;
  zkprint::Border border_;
  // A vertical measure the engine works out at the start of every print.
  qint32 extent_ = 0;
};

} // namespace zkprint
