#pragma once
// A horizontal progress bar that shows a caption and the percentage done as
// text. The filled part is drawn over the text so that each pixel becomes the
// bar colour merged with the inverse of what lies beneath: the text stays
// readable where the bar covers it.

#include "zkprogress_export.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class QFrame;

class ZKPROGRESS_EXPORT ZKProgressBar final : public QWidget {
  Q_OBJECT
public:
  enum LabelAlignmentConstants { Alignleft = 0, Aligncentre = 1, AlignRight = 2 };
  enum BorderStyleConstants { None = 0, FixedSingle = 1 };
  enum AppearanceConstants { AppearFlat = 0, Appear3D = 1 };

  explicit ZKProgressBar(QWidget *parent = nullptr);
  ~ZKProgressBar() override;

  QColor BarColour() const { return barColour_; }
  void SetBarColour(const QColor &colour);
  QColor BackColour() const { return backColour_; }
  void SetBackColour(const QColor &colour);
  QColor ForeColour() const { return foreColour_; }
  void SetForeColour(const QColor &colour);
  qint32 Max() const { return max_; }
  void SetMax(qint32 max);
  qint32 Value() const { return value_; }
  // A value above Max is stored as Max.
  void SetValue(qint32 value);
  int ValueAlign() const { return valueAlign_; }
  void SetValueAlign(int align);
  int BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(int style);
  int Appearance() const { return appearance_; }
  void SetAppearance(int appearance);
  QString Caption() const { return caption_; }
  void SetCaption(const QString &caption);

  // The text shown: the caption (when set), a blank and the percentage.
  QString DisplayText() const;
  // Width in pixels of the filled part of the drawing surface.
  int BarWidth() const;
  // The drawing surface, drawn now if a step since the last drawing is not
  // on it yet.
  const QImage &Surface() const;

  // Property persistence for a host: values equal to their defaults are left out.
  QVariantMap WriteProperties() const;
  void ReadProperties(const QVariantMap &bag);

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  class DrawingSurface;

  void applyFrame();
  void DrawProgressBar();
  // Draws the picture on the surface, without asking for a repaint.
  void DrawSurface();
  // Draws the surface when a step has not been drawn yet.
  void DrawIfStale();

  QColor barColour_;
  QColor backColour_;
  QColor foreColour_;
  qint32 max_ = 100;
  qint32 value_ = 0;
  int valueAlign_ = Aligncentre;
  int borderStyle_ = FixedSingle;
  int appearance_ = Appear3D;
  QString caption_;

  DrawingSurface *picProgressBar_ = nullptr;
  QImage surface_;
  // A step is drawn when the bar is next painted (or its surface asked
  // for): a long pass steps far more often than the window repaints.
  bool stale_ = false;
};
