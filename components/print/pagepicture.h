#pragma once
// A widget that shows one page picture of a print preview. Its page is a
// PageImage at the screen's resolution; the engine draws on it through
// Destination() and the widget repaints as the page fills.

#include "pageimage.h"
#include "zkprint_export.h"

#include <QWidget>
#include <memory>

namespace zkprint {

class ZKPRINT_EXPORT PagePicture final : public QWidget {
  Q_OBJECT
public:
  explicit PagePicture(QWidget *parent = nullptr);
  ~PagePicture() override;

  std::shared_ptr<PageImage> Destination() const { return page_; }
  // Sizes the page (and the widget) to a paper size in twips; the page is blank after.
  void SetPageSize(int widthTwips, int heightTwips);
  void Clear();

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  std::shared_ptr<PageImage> page_;
};

} // namespace zkprint
