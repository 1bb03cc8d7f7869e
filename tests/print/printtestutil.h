#pragma once
// Shared pieces of the print tests: a preview-style run that hands the
// engine a fresh page image at every new page, and filters over what each
// page recorded.

#include "pageimage.h"
#include "zkprint.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace printtest {

// A page 6000 by 8000 twips at 144 dpi (10 twips to the pixel).
constexpr int kPageWidth = 6000;
constexpr int kPageHeight = 8000;
constexpr int kDpi = 144;

inline std::shared_ptr<zkprint::PageImage> NewPage() {
  return std::make_shared<zkprint::PageImage>(kPageWidth, kPageHeight, kDpi);
}

// Collects the pages of a print run in page-by-page mode, as a preview does.
struct PreviewRun {
  std::vector<std::shared_ptr<zkprint::PageImage>> pages;
  std::vector<int> announced;      // NewPage numbers
  std::vector<bool> pausedInEvent; // Pause as seen by each handler call

  explicit PreviewRun(zkprint::ZKPrint &print, bool release = true) {
    pages.push_back(NewPage());
    print.SetAutoNewPage(false);
    print.SetDestination(pages.back());
    QObject::connect(&print, &zkprint::ZKPrint::NewPage, &print, [this, &print, release](qint16 number) {
      announced.push_back(number);
      pausedInEvent.push_back(print.Pause());
      pages.push_back(NewPage());
      print.SetDestination(pages.back());
      if (release)
        print.SetPause(false);
    });
  }
};

inline std::vector<zkprint::DrawnItem> TextItems(const zkprint::PainterDestination &page) {
  std::vector<zkprint::DrawnItem> out;
  for (const auto &item : page.Items())
    if (item.kind == zkprint::DrawnItem::Kind::Text)
      out.push_back(item);
  return out;
}

inline std::vector<zkprint::DrawnItem> LineItems(const zkprint::PainterDestination &page) {
  std::vector<zkprint::DrawnItem> out;
  for (const auto &item : page.Items())
    if (item.kind == zkprint::DrawnItem::Kind::Line)
      out.push_back(item);
  return out;
}

inline QStringList Texts(const std::vector<zkprint::DrawnItem> &items) {
  QStringList out;
  for (const auto &item : items)
    out << item.text;
  return out;
}

// The text items of a page that use the given point size (sections differ by size in these tests).
inline std::vector<zkprint::DrawnItem> ItemsOfSize(const zkprint::PainterDestination &page, double points) {
  std::vector<zkprint::DrawnItem> out;
  for (const auto &item : TextItems(page))
    if (item.font.pointSizeF() == points)
      out.push_back(item);
  return out;
}

} // namespace printtest
