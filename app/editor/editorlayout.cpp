#include "editorlayout.h"

#include <cmath>
#include <limits>

namespace editorlayout {

double Whole(double value) { return std::nearbyint(value); }

namespace {

// The range of a bar that must scroll `excess` twips, or the previous one
// when the maximum does not fit a 16-bit bar.
ScrollRange rangeFor(double excess, qint16 previousMax) {
  const double max = excess + 240;
  const double kept =
      max > std::numeric_limits<qint16>::max() || max < std::numeric_limits<qint16>::min() ? previousMax : max;
  ScrollRange range;
  range.max = qint16(kept);
  range.smallChange = qint16(Whole(kept / 25));
  range.largeChange = qint16(Whole(kept / 10));
  return range;
}

} // namespace

Result SizeControls(const Input &in) {
  Result r;
  if (in.minimised)
    return r;
  r.laidOut = true;
  const double R = in.L + in.SW;

  const double P = Whole(in.HB + 60 > in.H - in.T - in.S ? in.HB + 60 : in.H - in.T - in.S - in.E - in.B);
  r.separator = {in.L, in.T, in.SW, P};
  r.tree = {in.treeLeft, in.T, in.L - in.treeLeft, P + in.E + in.B};

  const double X = in.W - R - 5;
  const double Q = Whole(X < in.VW ? in.VW : (in.W - 60 < X ? in.W - 60 : X));
  r.frame = {R, in.T, Q, P};
  r.errors = {R, in.T + P, Q, in.E};
  r.buttons = {R, in.T + P + in.E, Q, in.B};

  const double innerW = Q - 2 * in.frameBorder;
  const double innerH = P - 2 * in.frameBorder;
  r.hsbStripShown = Q < in.MW;
  if (r.hsbStripShown)
    r.hsbRange = rangeFor(in.MW - Q, in.previousHsbMax);
  r.vsbShown = P < in.MH;
  if (r.vsbShown)
    r.vsbRange = rangeFor(in.MH - P, in.previousVsbMax);

  r.hsbStrip = {0, innerH - in.HB, innerW, in.HB};
  const double hsbWidth = innerW - (r.vsbShown ? in.VW : 0);
  if (hsbWidth >= 0)
    r.hsb = Rect{0, 0, hsbWidth, in.HB};
  // The horizontal bar itself never hides (only its strip does), so the
  // vertical bar always stops above it.
  r.vsb = {innerW - in.VW, 0, in.VW, innerH - in.HB};

  r.cmdWidth = innerW > in.MW ? innerW : in.MW;
  r.cmdHeight = innerH > in.MH ? innerH : in.MH;
  return r;
}

double SeparatorDragLeft(double L, double X, double W) {
  double N = L + Whole(X);
  if (N < 60)
    N = 60;
  else if (W - 60 < N)
    N = W - 60;
  return N;
}

} // namespace editorlayout
