#pragma once
// Margins (in the destination's units, twips by default), page numbering and
// paper orientation of a print.

#include "zkprint_export.h"

#include <QtGlobal>

namespace zkprint {

// The values a printer uses for portrait and landscape paper.
enum QuilloPageOrientation : int { QuilloPortrait = 1, QuilloLandscape = 2 };

class ZKPRINT_EXPORT Page final {
public:
  Page(const Page &) = delete;
  Page &operator=(const Page &) = delete;

  qint32 TopMargin() const { return topMargin_; }
  void SetTopMargin(qint32 value) { topMargin_ = value; }
  qint32 BottomMargin() const { return bottomMargin_; }
  void SetBottomMargin(qint32 value) { bottomMargin_ = value; }
  qint32 LeftMargin() const { return leftMargin_; }
  void SetLeftMargin(qint32 value) { leftMargin_ = value; }
  qint32 RightMargin() const { return rightMargin_; }
  void SetRightMargin(qint32 value) { rightMargin_ = value; }
  // When set, the footer ends with "Page " and the page number.
  bool PageNumbers() const { return pageNumbers_; }
  void SetPageNumbers(bool on) { pageNumbers_ = on; }
  // The page being printed: 1 when a print starts, one more at every new page.
  qint16 Number() const { return number_; }
  void SetNumber(qint16 number) { number_ = number; }
  // A QuilloPageOrientation value; stored as written, applied to printers only.
  int Orientation() const { return orientation_; }
  void SetOrientation(int orientation) { orientation_ = orientation; }

private:
  friend class ZKPrint;
  Page() = default;

  qint32 topMargin_ = 567;
  qint32 bottomMargin_ = 567;
  qint32 leftMargin_ = 567;
  qint32 rightMargin_ = 567;
  bool pageNumbers_ = true;
  qint16 number_ = 0;
  int orientation_ = QuilloPortrait;
};

} // namespace zkprint
