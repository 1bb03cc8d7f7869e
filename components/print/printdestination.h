#pragma once
// What the print engine draws on: a printer or a page picture. Positions and
// sizes are in twips (1440 to the inch) from the top left of the printable
// area; the pen position is the top left of the next text. Every member that
// can fail says so in its result, and the engine ends the print on a failure.

#include "zkprint_export.h"

#include <QColor>
#include <QString>
#include <optional>

namespace zkprint {

class ZKPRINT_EXPORT PrintDestination {
public:
  PrintDestination() = default;
  PrintDestination(const PrintDestination &) = delete;
  PrintDestination &operator=(const PrintDestination &) = delete;
  virtual ~PrintDestination();

  // Members only a printer has; other destinations refuse them.
  virtual bool IsPrinter() const;
  // A QuilloPageOrientation value; false (and no change) for any other value.
  virtual bool SetOrientation(int orientation);
  // Starts a new sheet.
  virtual bool NewPage();
  // Ends the document (the job goes to the printer or the file is written).
  virtual bool EndDoc();

  virtual std::optional<double> ScaleWidth() = 0;
  virtual std::optional<double> ScaleHeight() = 0;

  double CurrentX() const { return currentX_; }
  void SetCurrentX(double x) { currentX_ = x; }
  double CurrentY() const { return currentY_; }
  void SetCurrentY(double y) { currentY_ = y; }

  // Size in points as text; false when it is not a usable size.
  virtual bool SetFont(const QString &name, const QString &size, bool bold, bool italic) = 0;
  // Height of the text's lines (lines end at carriage return and line feed);
  // an empty text is one line high.
  virtual std::optional<double> TextHeight(const QString &text) = 0;
  // Width of the widest line of the text.
  virtual std::optional<double> TextWidth(const QString &text) = 0;

  // Line width in pixels for Line.
  int DrawWidth() const { return drawWidth_; }
  void SetDrawWidth(int width) { drawWidth_ = width; }
  virtual bool Line(double x1, double y1, double x2, double y2, const QColor &colour) = 0;

  // Prints one line of text at the pen, then moves the pen to the start of
  // the next line (x 0, y one line lower).
  virtual bool Print(const QString &text) = 0;

protected:
  double currentX_ = 0;
  double currentY_ = 0;
  int drawWidth_ = 1;
};

} // namespace zkprint
