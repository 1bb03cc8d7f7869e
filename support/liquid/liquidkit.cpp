/*
 * Turns the stored fields of a liquid command into instrument lines, check messages and default
 * texts. A run goes in passes: PassText first has QueryLines ask for the axis positions, and a
 * later pass reads the answers with ReadQueried and builds moves from them. Heights start from the
 * Z reference held in Setup, while sideways moves start from the queried positions; both are
 * worked out in axis steps. Setup and Labware are kept in static tables keyed by the texts they
 * were read for, so repeated passes and checks share one reading. The field and default tables
 * name the same fields the move functions read, so a key has to agree in both places.
 */
#include "liquidkit.h"

#include "cmdfields.h"
#include "cmdimages.h"
#include "conversions.h"
#include "fields.h"
#include "imagecombo.h"
#include "instrumenttext.h"
#include "listhelpers.h"
#include "recordreaders.h"
#include "runstate.h"
#include "settingstext.h"

#include <initializer_list>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

#include <cmath>

namespace liquidkit {

// The order and the captions are both data. A command stores the 1-based position in this list, so
// 1 means "Well top", and PredefinedHeight compares the upper-cased caption. Reordering changes
// what stored commands mean, and a reworded caption no longer matches there and leaves the tip at
// the queried Z.
const QList<ListItem> &HeightItems() {
  static const QList<ListItem> items = {{QStringLiteral("WELLTOP"), QStringLiteral("Well top")},
                                        {QStringLiteral("WELLBOTTOM"), QStringLiteral("Well bottom")},
                                        {QStringLiteral("ASPIRATE"), QStringLiteral("Aspirate height")},
                                        {QStringLiteral("DISPENSE"), QStringLiteral("Dispense height")}};
  return items;
}

// WallMoves looks for LEFT, RIGHT, BACK and FRONT inside the upper-cased captions, so "Back left
// corner" moves along both axes. The keys, which say TOP and BOTTOM instead, choose the picture.
// Positions are stored 1-based, so new entries belong at the end.
const QList<ListItem> &OffsetPositionItems() {
  static const QList<ListItem> items = {{QStringLiteral("TOPLEFT"), QStringLiteral("Back left corner")},
                                        {QStringLiteral("TOP"), QStringLiteral("Back")},
                                        {QStringLiteral("TOPRIGHT"), QStringLiteral("Back right corner")},
                                        {QStringLiteral("RIGHT"), QStringLiteral("Right side")},
                                        {QStringLiteral("BOTTOMRIGHT"), QStringLiteral("Front right corner")},
                                        {QStringLiteral("BOTTOM"), QStringLiteral("Front")},
                                        {QStringLiteral("BOTTOMLEFT"), QStringLiteral("Front left corner")},
                                        {QStringLiteral("LEFT"), QStringLiteral("Left side")}};
  return items;
}

QPixmap ListPicture(const QString &key, int size) {
  const QString upper = key.toUpper();
  // A well from the side with a mark at the tip's height: the top, the
  // aspirate height (upper third) or the dispense height (lower third).
  double level = -1;
  if (upper == u"WELLTOP")
    level = 2.5;
  else if (upper == u"ASPIRATE")
    level = 6.5;
  else if (upper == u"DISPENSE")
    level = 10;
  // Keys without a level of their own, WELLBOTTOM and the offset positions among them, are drawn
  // by TipTouchPicture.
  if (level < 0)
    return TipTouchPicture(upper, size);
  if (size <= 0)
    return {};
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The painter lives in its own block because it has to finish with the image before the image
    // is turned into a pixmap.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing is laid out on a 16 by 16 grid and scaled, so a size of 32 doubles each
    // coordinate and pen width below.
    p.scale(size / 16.0, size / 16.0);
    const QColor wall(0x50, 0x5a, 0x66);
    const QColor mark(0x2e, 0x6f, 0xd8);
    p.strokePath(WellSidePath(), QPen(wall, 1.3));
    p.setPen(QPen(mark, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, level), QPointF(12, level));
    QPainterPath tip;
    tip.addEllipse(QPointF(8, level), 1.6, 1.6);
    p.fillPath(tip, mark);
  }
  return QPixmap::fromImage(image);
}

namespace {
// The key a memo keeps records under: its texts joined by a character no
// settings text holds.
QString MemoKey(std::initializer_list<QStringView> parts) {
  // Room for one separator is counted with each part. Empty parts keep their place in the key, so
  // ("A", "") and ("", "A") stay apart.
  qsizetype size = 0;
  for (const QStringView part : parts)
    size += part.size() + 1;
  QString key;
  key.reserve(size);
  for (const QStringView part : parts) {
    if (!key.isEmpty() || &part != parts.begin())
      key += u'\x1f';
    key += part;
  }
  return key;
}
} // namespace

namespace {
void FillList(ImageCombo *combo, const QList<ListItem> &items) {
  if (!combo)
    return;
  {
    // Signals are held back while the list is emptied and refilled, so listeners do not react to a
    // half-filled list.
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const ListItem &item : items)
      combo->AddItem(item.Key, item.Text, QIcon(ListPicture(item.Key)));
    // Deselecting while signals are still blocked makes the selection of the first entry below a
    // real change, which listeners then hear once.
    combo->setCurrentIndex(-1);
  }
  combo->setCurrentIndex(0);
}

} // namespace

void FillHeightList(ImageCombo *combo) { FillList(combo, HeightItems()); }
void FillOffsetPositionList(ImageCombo *combo) { FillList(combo, OffsetPositionItems()); }

QString ItemTextAt(const ImageCombo *combo, const QVariant &position) {
  if (!combo)
    return {};
  // Positions are 1-based: with the height list, 1 gives "WELL TOP". A null list, a value that is
  // no whole number, 0 or a position past the end gives an empty text, which PredefinedHeight
  // answers with the queried Z and WallMoves with no move.
  const auto number = conv::ToInt32(Number(position));
  if (!number || *number < 1 || *number > combo->count())
    return {};
  return combo->itemText(*number - 1).toUpper();
}

std::optional<qint32> Round(double steps, Rounding rule) {
  return rule == Rounding::HalfAwayFromZero ? conv::StepRound(steps) : conv::ToInt32(steps);
}

double Number(const QVariant &value) { return runstate::NumberOf(value); }

namespace {
// Builds the setup for one place. ZRef is the stage's Z reference plus the riser height in steps,
// and it stays empty when either is missing or the sum leaves 32 bits; the heights built on it are
// then empty too.
Setup ReadSetup(const QString &positionItem, const QString &riserItem, const QString &plateItem, TipDepthBy tipDepth) {
  Setup setup;
  // The installed records, read once for as long as the settings read the
  // same; only the place is read here.
  LoadCurrentRecords(setup.Records);
  CurrentRecords &r = setup.Records;

  setup.Position = ReadStagePosition(r, positionItem, QString(), QString());
  setup.Riser = ReadStageRiserRecord(r, riserItem, QString());
  setup.Plate = ReadPlateRecord(r, plateItem, QString());

  // The Z reference takes the tip's own depth when the tip counts as there;
  // which test says so is the caller's.
  CurrentRecords forZ = r;
  if (tipDepth == TipDepthBy::Key)
    forZ.Tip.Caption = r.Tip.Key.isEmpty() ? QString() : QStringLiteral("tip");
  const auto stage = GetZReference(forZ, setup.Position.LowerStage, false, false);
  // The riser is rounded to whole steps by itself before it is added. A height of 10 with a step
  // size of 0.05 and a sign of -1 gives -200, so a stage reference of 5000 becomes 4800.
  const auto riser = conv::StepRound(setup.Riser.Height / double(r.AxisZ.StepSize) * r.AxisZ.SignZ1);
  if (stage && riser) {
    // Summed in 64 bits, so that a result outside the 32-bit range can be noticed instead of
    // wrapping.
    const qint64 sum = qint64(*stage) + *riser;
    if (sum >= std::numeric_limits<qint32>::min() && sum <= std::numeric_limits<qint32>::max())
      setup.ZRef = qint32(sum);
  }
  return setup;
}
} // namespace

std::shared_ptr<const Setup> LoadHeldSetup(const CmdFields &runList, TipDepthBy tipDepth) {
  const QString position = runstate::PositionItem(runList);
  const QString riser = runstate::StageRiserItem(runList);
  const QString plate = runstate::PlateTypeItem(runList);
  // Every pass of every liquid command reads it: the same settings and the
  // same place give the same records.
  static SettingsTextTable<std::shared_ptr<const Setup>> kept;
  // The tip depth test is part of the key because it can change ZRef for the same place. It is
  // written as a single character counted up from '0', which keeps the values of the enumeration
  // apart.
  const QChar depth(u'0' + int(tipDepth));
  const QString key = MemoKey({position, riser, plate, QStringView(&depth, 1)});
  // The setup is shared by whoever asks for the same key and is therefore const; LoadSetup gives a
  // copy to a caller that wants one of its own.
  return kept.Get(key, [&] { return std::make_shared<const Setup>(ReadSetup(position, riser, plate, tipDepth)); });
}

Setup LoadSetup(const CmdFields &runList, TipDepthBy tipDepth) { return *LoadHeldSetup(runList, tipDepth); }

QString QueryLines(const Setup &setup, SerialDiluteQuery sd) {
  instrument::Lines lines;
  lines.Position(QStringLiteral("S"));
  if (setup.Slider())
    lines.Position(QStringLiteral("X")).Status(QStringLiteral("SLIDER"));
  lines.Position(QStringLiteral("Y")).Position(QStringLiteral("Z"));
  // Either the module kind or the loaded SD_X axis record decides whether the serial-dilute
  // positions are asked for; the caller picks the test.
  const bool askSD = sd == SerialDiluteQuery::ByModuleKind ? setup.SerialDilute() : setup.Records.AxisSDX.Loaded;
  if (askSD)
    lines.Position(QStringLiteral("SD_X")).Position(QStringLiteral("SD_Y"));
  return lines.Text();
}

Queried ReadQueried(const Fields *entry, const Setup &setup) {
  Queried at;
  if (!entry)
    return at;
  // A position whose answer is missing or is no whole number keeps the value a new Queried starts
  // with, and so does each position when there is no entry at all.
  const auto read = [&](const char *axis, qint32 &into) {
    const QVariant value = runstate::Answer(entry, instrument::Position(QString::fromLatin1(axis)));
    if (!value.isValid())
      return;
    if (const auto whole = conv::ToInt32(value.toString()))
      into = *whole;
  };
  read("S", at.S);
  if (setup.Slider())
    read("X", at.X);
  read("Y", at.Y);
  read("Z", at.Z);
  if (setup.SerialDilute()) {
    read("SD_X", at.SDX);
    read("SD_Y", at.SDY);
  }
  return at;
}

namespace {
// R(x) added to the Z reference; nothing when either is missing or it overflows.
std::optional<qint32> FromZRef(const Setup &setup, double steps) {
  if (!setup.ZRef)
    return std::nullopt;
  const auto rounded = conv::StepRound(steps);
  if (!rounded)
    return std::nullopt;
  // The sum is made in 64 bits and then tested: a reference of 2147483000 plus 1000 steps would
  // not fit, so the height is reported as missing.
  const qint64 sum = qint64(*setup.ZRef) + *rounded;
  if (sum < std::numeric_limits<qint32>::min() || sum > std::numeric_limits<qint32>::max())
    return std::nullopt;
  return qint32(sum);
}

// An empty step count passes straight through, so callers can nest the rounding inside and hand
// the result to Move without testing it in between.
std::optional<qint32> Plus(qint32 base, std::optional<qint32> delta) {
  if (!delta)
    return std::nullopt;
  const qint64 sum = qint64(base) + *delta;
  if (sum < std::numeric_limits<qint32>::min() || sum > std::numeric_limits<qint32>::max())
    return std::nullopt;
  return qint32(sum);
}

// A serial-dilute move, left out when the query pass did not ask for those
// positions (there is no SD answer to move from).
void MoveSD(instrument::Lines &lines, const Setup &setup, const char *axis, std::optional<qint32> target) {
  if (setup.SerialDiluteAnswered)
    lines.Move(axis, target);
}
void MoveSD(instrument::Lines &lines, const Setup &setup, const char *axis, qint32 target) {
  MoveSD(lines, setup, axis, std::optional<qint32>(target));
}

// A distance times Up points from the Z reference towards the plate top, and times Down from there
// into the well. Dividing by MZ makes steps of it. The formulas below leave the counting direction
// of the axis to these signs and must not assume it.
double Up(const Setup &s) { return s.Records.AxisZ.SignZ1; }
double Down(const Setup &s) { return s.Records.AxisZ.SignZ2; }
double MZ(const Setup &s) { return s.Records.AxisZ.StepSize; }
} // namespace

std::optional<qint32> TravelHeight(const Setup &setup) {
  const PlateTypeRecord &p = setup.Plate;
  // Plate height and travel height are added before the one rounding; rounding them separately
  // could differ by a step.
  return FromZRef(setup, (p.PlateHeight + p.TravelHeight) * Up(setup) / MZ(setup));
}

std::optional<qint32> PredefinedHeight(const Setup &setup, const QString &upperText, qint32 queriedZ,
                                       double wellBottomOffset) {
  const PlateTypeRecord &p = setup.Plate;
  // The named heights are measured from the plate top downwards. With plate height 14, well depth
  // 10, a bottom offset of 1, Up 1, Down -1 and a step size of 0.1, WELL BOTTOM is (14 - 10 + 1) /
  // 0.1, or 50 steps from the reference. A positive bottom offset thus lifts the tip off the
  // bottom.
  const double top = p.PlateHeight * Up(setup);
  if (upperText == u"WELL TOP")
    return FromZRef(setup, top / MZ(setup));
  if (upperText == u"WELL BOTTOM")
    return FromZRef(setup, (top + p.WellDepth * Down(setup) - wellBottomOffset * Down(setup)) / MZ(setup));
  if (upperText == u"DISPENSE HEIGHT")
    return FromZRef(setup, (top + p.WellDispense * Down(setup)) / MZ(setup));
  if (upperText == u"ASPIRATE HEIGHT")
    return FromZRef(setup, (top + p.WellAspirate * Down(setup)) / MZ(setup));
  // A text that names none of the four heights, the empty one included, keeps the tip where the
  // query found it.
  return queriedZ;
}

std::optional<qint32> SpecificHeight(const Setup &setup, const QString &direction, double d) {
  if (!setup.ZRef)
    return std::nullopt;
  // A direction without "above" in it counts as below. With ZRef 1000, plate height 14, d 2, Up 1,
  // Down -1 and a step size of 0.1, above gives 1160 and below gives 1120.
  const double h = setup.Plate.PlateHeight;
  // The reference is added before rounding here.
  if (direction.toUpper().contains(u"ABOVE"))
    return conv::StepRound(*setup.ZRef + (h + d) * Up(setup) / MZ(setup));
  return conv::StepRound(*setup.ZRef + h * Up(setup) / MZ(setup) + d * Down(setup) / MZ(setup));
}

std::optional<qint32> FromZReference(const Setup &setup, double steps) { return FromZRef(setup, steps); }

// Moves `g` from the queried position towards each side named in `upperText`, which must already
// be upper case. A corner names two sides and gets the full `g` on both axes, so a caller that
// wants a shorter diagonal reduces `g` first. With at.X 1000, g 3, a step size of 0.1 and SignX2
// -1, LEFT moves X to 970.
void WallMoves(instrument::Lines &lines, const Setup &setup, const QString &upperText, double g, const Queried &at,
               Rounding lateral) {
  const AxisRecord &x = setup.Records.AxisX, &y = setup.Records.AxisY;
  const AxisRecord &sdx = setup.Records.AxisSDX, &sdy = setup.Records.AxisSDY;
  const bool sd = setup.SerialDilute();
  // The serial-dilute axes use the opposite sign of the pair: LEFT takes SignX2 for X but SignX1
  // for SD_X, and BACK takes SignY2 for Y but SignY1 for SD_Y. Swapping one of them sends that
  // axis to the other side. With neither serial dilute nor slider there is no sideways move.
  const auto sideways = [&](qint16 xSign, qint16 sdxSign) {
    if (sd)
      MoveSD(lines, setup, "SD_X", Plus(at.SDX, Round(g * sdxSign / double(sdx.StepSize), lateral)));
    else if (setup.Slider())
      lines.Move("X", Plus(at.X, Round(g * xSign / double(x.StepSize), lateral)));
  };
  if (upperText.contains(u"LEFT"))
    sideways(x.SignX2, sdx.SignX1);
  if (upperText.contains(u"RIGHT"))
    sideways(x.SignX1, sdx.SignX2);
  if (upperText.contains(u"BACK")) {
    if (sd)
      MoveSD(lines, setup, "SD_Y", Plus(at.SDY, Round(g * sdy.SignY1 / double(sdy.StepSize), lateral)));
    else if (lateral == Rounding::HalfAwayFromZero) // the step count rounded on its own (Dispense's touch)
      lines.Move("Y", Plus(at.Y, Round(g * y.SignY2 / double(y.StepSize), lateral)));
    else // the queried Y is added before rounding, and no slider is needed
      lines.Move("Y", Round(g * y.SignY2 / double(y.StepSize) + at.Y, lateral));
  }
  if (upperText.contains(u"FRONT")) {
    if (sd)
      MoveSD(lines, setup, "SD_Y", Plus(at.SDY, Round(g * sdy.SignY2 / double(sdy.StepSize), lateral)));
    else
      lines.Move("Y", Plus(at.Y, Round(g * y.SignY1 / double(y.StepSize), lateral)));
  }
}

// An offset of 0 writes no line for its axis. A direction without LEFT counts as right and one
// without BACK as front, so the stored default "Forward" goes to the front. Unlike in WallMoves, Y
// moves here only with a slider or serial dilute.
void SpecificOffsetMoves(instrument::Lines &lines, const Setup &setup, double dx, const QString &xDirection, double dy,
                         const QString &yDirection, const Queried &at) {
  const AxisRecord &x = setup.Records.AxisX, &y = setup.Records.AxisY;
  const AxisRecord &sdx = setup.Records.AxisSDX, &sdy = setup.Records.AxisSDY;
  const bool sd = setup.SerialDilute();
  const auto even = [](double steps) { return Round(steps, Rounding::HalfToEven); };
  if (dx != 0) {
    const bool left = xDirection.toUpper().contains(u"LEFT");
    if (sd)
      MoveSD(lines, setup, "SD_X", Plus(at.SDX, even(dx * (left ? sdx.SignX1 : sdx.SignX2) / double(sdx.StepSize))));
    else if (setup.Slider())
      lines.Move("X", Plus(at.X, even(dx * (left ? x.SignX2 : x.SignX1) / double(x.StepSize))));
  }
  if (dy != 0) {
    const bool back = yDirection.toUpper().contains(u"BACK");
    if (sd)
      MoveSD(lines, setup, "SD_Y", Plus(at.SDY, even(dy * (back ? sdy.SignY1 : sdy.SignY2) / double(sdy.StepSize))));
    else if (setup.Slider())
      lines.Move("Y", Plus(at.Y, even(dy * (back ? y.SignY2 : y.SignY1) / double(y.StepSize))));
  }
}

// Goes back to the absolute positions of the query, so it does not matter which moves came before.
// Serial dilute has its own test for the return, separate from the one that chooses the axes of
// the outward moves.
void ReturnMoves(instrument::Lines &lines, const Setup &setup, const Queried &at) {
  if (setup.SerialDiluteReturn()) {
    MoveSD(lines, setup, "SD_X", at.SDX);
    MoveSD(lines, setup, "SD_Y", at.SDY);
  } else if (setup.Slider()) {
    lines.Move("X", at.X);
    lines.Move("Y", at.Y);
  }
}

void TipTouchMoves(instrument::Lines &lines, const Setup &setup, const QString &upperText, const Queried &at,
                   Rounding lateral) {
  // A dry touch goes down to the well bottom and ends there, with neither a wall move nor a
  // return. For the others the order matters: first the touch depth, then the walls, then back to
  // the queried place.
  if (upperText.contains(u"DRY")) {
    lines.Move("Z", PredefinedHeight(setup, QStringLiteral("WELL BOTTOM"), at.Z));
    return;
  }
  // The tip-touch depth is already a number of Z steps.
  lines.Move(
      "Z", FromZRef(setup, setup.Plate.PlateHeight * Up(setup) / MZ(setup) + setup.Records.Tip.Field11 * Down(setup)));
  double g = setup.WallTravel();
  // In a round well a corner touch moves both axes, so each gets g divided by the square root of 2
  // and the distance from the start stays g: 3 becomes about 2.12 per axis. Where this is false, a
  // corner keeps the full g.
  const bool diagonal = setup.SerialDilute() || (setup.Records.Cage.Kind == u"MICROTITER" && setup.Slider());
  if (upperText.contains(u"CORNER") && setup.Plate.WellShape == u"ROUND" && diagonal)
    g /= std::sqrt(2.0);
  WallMoves(lines, setup, upperText, g, at, lateral);
  ReturnMoves(lines, setup, at);
}

// Validation ------------------------------------------------------------------

namespace {
// Each message ends its own line, so the checks can be joined one after another, and an empty text
// means nothing was found.
QString Message(const QString &text) { return text + QStringLiteral("\r\n"); }
QString Shortest(double value) { return conv::NumberText(value); }
} // namespace

QString OffsetChecks(double x, double y, const PlateTypeRecord &plate) {
  // The comparison uses the unrounded half width, and the message shows it with two decimals. For
  // a well 9 wide the limit reads 4.50: an offset of 4.5 passes and 4.6 is reported.
  const double half = plate.WellWidth / 2;
  const QString halfText = QString::number(half, 'f', 2);
  QString text;
  if (x < 0)
    text += Message(QStringLiteral("X axis offset value cannot be less than zero"));
  if (x > half)
    text += Message(QStringLiteral("X axis offset value cannot be greater than half the well width (") + halfText +
                    QStringLiteral("mm)"));
  if (y < 0)
    text += Message(QStringLiteral("Y axis offset value cannot be less than zero"));
  if (y > half)
    text += Message(QStringLiteral("Y axis offset value cannot be greater than half the well width (") + halfText +
                    QStringLiteral("mm)"));
  return text;
}

// The direction has to be exactly "Below" or "Above"; other spellings skip the depth checks.
// Several messages can come together: 12 below in a well 10 deep with a tip 11 long exceeds both
// the well depth and the tip length.
QString ZOffsetChecks(double z, const QString &direction, const PlateTypeRecord &plate, const TipTypeRecord &tip) {
  QString text;
  if (z < 0)
    text += Message(QStringLiteral("Z axis offset value cannot be less than zero"));
  if (direction == u"Below" && z > plate.WellDepth)
    text += Message(QStringLiteral("Z axis offset value cannot be greater than the well depth (") +
                    Shortest(plate.WellDepth) + QStringLiteral("mm)"));
  if (direction == u"Above" && z > 10)
    text += Message(QStringLiteral("Z axis offset value cannot be greater than 10mm"));
  if (direction == u"Below" && z > tip.TipLength)
    text += Message(QStringLiteral("Z axis offset value cannot be greater than the length of the selected tip (") +
                    Shortest(tip.TipLength) + QStringLiteral("mm)"));
  return text;
}

// TipTouchMoves sends a dry touch to the well bottom, so the tip must be at least as long as the
// well is deep; equal lengths pass.
QString DryTipTouchCheck(const QString &upperTipTouchText, const PlateTypeRecord &plate, const TipTypeRecord &tip) {
  if (upperTipTouchText.contains(u"DRY") && plate.WellDepth > tip.TipLength)
    return Message(QStringLiteral(
        "The specified tips are too short to tip touch to the well bottom for the specified vessel type"));
  return {};
}

// Expects the upper-cased caption as ItemTextAt gives it and reports at most one problem. `word`
// completes the name of the height, so "height" gives "Dispense height is deeper than the tip
// length". Well top and unknown texts pass.
QString HeightDepthCheck(const QString &upperHeightText, const PlateTypeRecord &plate, const TipTypeRecord &tip,
                         const QString &word) {
  const QString tail = QStringLiteral(" is deeper than the tip length");
  if (upperHeightText == u"WELL BOTTOM" && plate.WellDepth > tip.TipLength)
    return Message(QStringLiteral("Well bottom") + tail);
  if (upperHeightText == u"DISPENSE HEIGHT" && plate.WellDispense > tip.TipLength)
    return Message(QStringLiteral("Dispense ") + word + tail);
  if (upperHeightText == u"ASPIRATE HEIGHT" && plate.WellAspirate > tip.TipLength)
    return Message(QStringLiteral("Aspirate ") + word + tail);
  return {};
}

// Fields of a command ------------------------------------------------------------

const FieldRow *FindRow(const std::vector<FieldRow> &rows, const QString &key) {
  // The result points into `rows`, so the table must outlive it; a table built on the spot by one
  // of the functions below would be gone too soon.
  for (const FieldRow &row : rows)
    if (row.Key == key)
      return &row;
  return nullptr;
}

// WellHeightMove reads these fields by the same literal keys, apart from the height list, whose
// name each command passes in. Renaming a key here alone would cut the move off from its value.
std::vector<FieldRow> HeightFieldRows(const QString &heightField) {
  return {{"optPredefinedHeight", "Predefined height", FieldKind::Option},
          {heightField, "Height", FieldKind::Image},
          {"optSpecificHeight", "Specific height", FieldKind::Option},
          {"cboZAxisOffset", "Z axis offset", FieldKind::Direction},
          {"txtZAxisOffset", "Z axis offset (mm)", FieldKind::Text}};
}

std::vector<FieldRow> TipOffsetFieldRows() {
  return {{"chkPositionOffset", "Tip offset", FieldKind::Check},
          {"optPredefinedOffset", "Predefined offset", FieldKind::Option},
          {"cboPredefinedOffset", "Position", FieldKind::Image},
          {"optSpecificOffset", "Specific offset", FieldKind::Option},
          {"cboXAxisOffset", "X axis offset", FieldKind::Direction},
          {"txtXAxisOffset", "X axis offset (mm)", FieldKind::Text},
          {"cboYAxisOffset", "Y axis offset", FieldKind::Direction},
          {"txtYAxisOffset", "Y axis offset (mm)", FieldKind::Text}};
}

std::vector<FieldRow> DwellFieldRows() {
  return {{"chkDwellTime", "Dwell time", FieldKind::Check},
          {"txtDwellTime", "Dwell time duration (seconds)", FieldKind::Text}};
}

std::vector<FieldRow> TipTouchFieldRows() {
  return {{"chkTipTouch", "Tip touch", FieldKind::Check}, {"cboTipTouch", "Tip touch location", FieldKind::Image}};
}

// The registers hold the head, tip and plate items in this order, as ReadRegisters takes them.
// They have no captions.
std::vector<FieldRow> RegisterFieldRows() {
  return {{"VALIDATE:Register1", "", FieldKind::Register},
          {"VALIDATE:Register2", "", FieldKind::Register},
          {"VALIDATE:Register4", "", FieldKind::Register}};
}

// Each row gives the settings key, the field and the value used when the key is missing. The "1"
// of the height list is a position, so without stored settings a command starts at the well top.
std::vector<DefaultRow> HeightDefaultRows(const QString &heightKey, const QString &heightField) {
  return {{"PredefinedHeight", "optPredefinedHeight", "1"},
          {heightKey, heightField, "1"},
          {"SpecificHeight", "optSpecificHeight", "0"},
          {"ZAxisOffsetDirection", "cboZAxisOffset", "Above"},
          {"ZAxisOffsetMM", "txtZAxisOffset", "0"}};
}

std::vector<DefaultRow> TipOffsetDefaultRows() {
  return {{"PositionOffset", "chkPositionOffset", "0"},
          {"PredefinedOffset", "optPredefinedOffset", "1"},
          {"PredefinedOffsetPosition", "cboPredefinedOffset", "1"},
          {"SpecificOffset", "optSpecificOffset", "0"},
          {"XAxisOffsetDirection", "cboXAxisOffset", "Left"},
          {"XAxisOffsetMM", "txtXAxisOffset", "0"},
          {"YAxisOffsetDirection", "cboYAxisOffset", "Forward"},
          {"YAxisOffsetMM", "txtYAxisOffset", "0"}};
}

std::vector<DefaultRow> DwellDefaultRows() {
  return {{"DwellTime", "chkDwellTime", "0"}, {"DwellTimeDuration", "txtDwellTime", "1"}};
}

std::vector<DefaultRow> TipTouchDefaultRows() {
  return {{"TipTouch", "chkTipTouch", "0"}, {"TipTouchLocation", "cboTipTouch", "1"}};
}

QString DefaultText(const FieldRow &row, const QVariant &value) {
  switch (row.Type) {
  case FieldKind::Check: {
    // The absolute value lets a true kept as -1 and one kept as 1 both be written as "1". A value
    // that cannot be made a whole number is written as "0".
    const auto state = conv::ToInt32(std::abs(Number(value)));
    return state && *state != 0 ? QStringLiteral("1") : QStringLiteral("0");
  }
  case FieldKind::Text: return conv::NumberText(Number(value));
  default: return VariantText(value);
  }
}

double FieldNumber(const Fields *entry, const char *key) {
  return entry ? Number(entry->Value(QString::fromLatin1(key))) : 0;
}
// The run functions below use `entry` directly once this says true, so a missing entry has to read
// as false.
bool FieldOn(const Fields *entry, const char *key) { return runstate::FieldIsTrue(entry, QString::fromLatin1(key)); }
QString FieldText(const Fields *entry, const char *key) {
  return entry ? entry->Value(QString::fromLatin1(key)).toString() : QString();
}

// Run passes -------------------------------------------------------------------

QString PassText(CmdFields &runList, const QString &key, TipDepthBy tipDepth, SerialDiluteQuery sd,
                 const std::function<QString(const Fields &entry)> &mainPass) {
  // The query pass writes just the position questions and the post-query pass writes nothing.
  // Check and Main both go on to `mainPass`, so the checks run over the same text as the real run.
  // A key not in the run list gives an empty text.
  switch (runstate::CurrentPass(runList)) {
  case runstate::Pass::Query: {
    const auto setup = LoadHeldSetup(runList, tipDepth);
    runstate::KeepQuerying(runList);
    return QueryLines(*setup, sd);
  }
  case runstate::Pass::PostQuery: runstate::KeepPostQuerying(runList, false); return {};
  case runstate::Pass::Check:
  case runstate::Pass::Main: break;
  }
  const auto entry = runList.Item(key);
  return entry ? mainPass(*entry) : QString();
}

void MoveSTo(instrument::Lines &lines, qint32 &s, double target) {
  if (const auto rounded = conv::StepRound(target)) {
    // `s` follows the rounded target, so the caller's next move starts from the step count
    // actually sent: a target of 1200.4 leaves 1200 in `s`. If rounding fails, neither `s` nor the
    // lines change.
    s = *rounded;
    lines.Move("S", s);
  }
}

void WellHeightMove(instrument::Lines &lines, const Setup &setup, const Fields *entry, const ImageCombo *heightList,
                    const char *heightField, const Queried &at) {
  // The kind of place comes before the fields: a reservoir gets no Z move, a tip rack the travel
  // height and a tip eject place the queried Z, whatever height the command holds.
  const QString type = setup.Position.PositionType;
  if (type == u"RESERVOIR")
    return;
  if (type == u"TIPRACK") {
    lines.Move("Z", TravelHeight(setup));
  } else if (type == u"TIPEJECT") {
    lines.Move("Z", at.Z);
  } else if (FieldOn(entry, "optPredefinedHeight")) {
    // The stored position becomes a text through the list control, so the list must have been
    // filled beforehand; an empty list gives an empty text and therefore the queried Z.
    const QString height = ItemTextAt(heightList, entry->Value(QString::fromLatin1(heightField)));
    lines.Move("Z", PredefinedHeight(setup, height, at.Z));
  } else {
    // Used whenever the predefined option is off; optSpecificHeight itself is not looked at.
    lines.Move("Z", SpecificHeight(setup, FieldText(entry, "cboZAxisOffset"), FieldNumber(entry, "txtZAxisOffset")));
  }
}

void TipOffsetMoves(instrument::Lines &lines, const Setup &setup, const Fields *entry, const ImageCombo *offsetList,
                    const Queried &at) {
  // The offset starts from the queried position and is not undone here. The predefined and the
  // specific offset both round half steps to even.
  if (!FieldOn(entry, "chkPositionOffset"))
    return;
  if (FieldOn(entry, "optPredefinedOffset"))
    WallMoves(lines, setup, ItemTextAt(offsetList, entry->Value(QStringLiteral("cboPredefinedOffset"))),
              setup.WallTravel(), at, Rounding::HalfToEven);
  else
    SpecificOffsetMoves(lines, setup, FieldNumber(entry, "txtXAxisOffset"), FieldText(entry, "cboXAxisOffset"),
                        FieldNumber(entry, "txtYAxisOffset"), FieldText(entry, "cboYAxisOffset"), at);
}

void DwellLine(instrument::Lines &lines, const Fields *entry) {
  if (FieldOn(entry, "chkDwellTime"))
    lines.Pause(VariantText(entry->Value(QStringLiteral("txtDwellTime"))));
}

void TipTouchWhenOn(instrument::Lines &lines, const Setup &setup, const Fields *entry, const ImageCombo *tipTouchList,
                    const Queried &at, Rounding lateral) {
  // The touch is worked out from the positions in `at`, not from an offset made since the query,
  // and a touch on the walls also returns to those positions.
  if (FieldOn(entry, "chkTipTouch"))
    TipTouchMoves(lines, setup, ItemTextAt(tipTouchList, entry->Value(QStringLiteral("cboTipTouch"))), at, lateral);
}

Labware ReadRegisters(const Fields &record) {
  static const QString headKey = QStringLiteral("VALIDATE:Register1");
  static const QString tipKey = QStringLiteral("VALIDATE:Register2");
  static const QString plateKey = QStringLiteral("VALIDATE:Register4");
  const QString head = record.Value(headKey).toString();
  const QString tip = record.Value(tipKey).toString();
  const QString plate = record.Value(plateKey).toString();
  // Every check of every liquid command reads them: the same settings and
  // registers give the same records.
  static SettingsTextTable<std::shared_ptr<const Labware>> kept;
  const QString key = MemoKey({head, tip, plate});
  return *kept.Get(key, [&] {
    // A scratch set of records the readers work with; what is kept is the Labware.
    CurrentRecords records;
    auto labware = std::make_shared<Labware>();
    labware->Head = ReadHeadRecord(records, head, QString());
    labware->Tip = ReadTipRecord(records, tip, QString());
    // An empty plate register skips the reading and leaves the plate record as new. Head and tip
    // are read even when their registers are empty, and an empty caption afterwards marks them as
    // not there.
    if (!plate.isEmpty())
      labware->Plate = ReadPlateRecord(records, plate, QString());
    labware->HeadThere = !labware->Head.Caption.isEmpty();
    labware->TipsThere = !labware->Tip.Caption.isEmpty();
    labware->PlateThere = !labware->Plate.Caption.isEmpty();
    return std::shared_ptr<const Labware>(std::move(labware));
  });
}

QString LabwareChecks(const Labware &labware, const QString &verb) {
  // Both messages can come together, and `verb` is put into each sentence. PlateThere is not
  // looked at here, so a command that needs a plate has to test it itself.
  QString text;
  if (!labware.HeadThere)
    text += QStringLiteral("No pipette head installed prior to ") + verb +
            QStringLiteral(" either via Collect Pipetting Head or Main Sequence commands.\r\n");
  if (!labware.TipsThere)
    text += QStringLiteral("No tips collected prior to ") + verb +
            QStringLiteral(" either via Tip Collect or Main Sequence commands.\r\n");
  return text;
}

} // namespace liquidkit
