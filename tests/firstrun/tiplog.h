#pragma once
// What a run did with the tips, told from the lines the simulated instrument
// received and from the instrument's configuration alone. The configuration
// is read here by the test's own small reader, and the geometry and the
// plunger's calibration are worked out here as the instrument's
// documentation gives them, apart from the program's records and commands:
// a fault there does not hide itself here.

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace firstrun {

// A configuration file read as the instrument's documentation describes it:
// sections of keys (letter case aside); an Item's value is a list of comma
// fields, its double quotes dropped.
class ConfigText {
public:
  static ConfigText Read(const QString &path) {
    ConfigText config;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
      return config;
    QHash<QString, QString> *section = nullptr;
    for (const QByteArray &raw : file.readAll().split('\n')) {
      const QString line = QString::fromLatin1(raw).trimmed();
      if (line.isEmpty() || line.startsWith(u';'))
        continue;
      if (line.startsWith(u'[') && line.endsWith(u']')) {
        section = &config.sections_[line.mid(1, line.size() - 2).toLower()];
        continue;
      }
      const qsizetype equals = line.indexOf(u'=');
      if (section && equals > 0)
        section->insert(line.left(equals).trimmed().toLower(), line.mid(equals + 1).trimmed());
    }
    return config;
  }

  bool IsEmpty() const { return sections_.isEmpty(); }
  QString Value(const QString &section, const QString &key) const {
    return sections_.value(section.toLower()).value(key.toLower());
  }
  double Number(const QString &section, const QString &key) const { return Value(section, key).toDouble(); }
  QStringList Fields(const QString &section, const QString &key) const {
    return QString(Value(section, key)).remove(u'"').split(u',');
  }
  // The first Item<n> of `section` whose field `at` is `text`; empty when none.
  QStringList ItemWith(const QString &section, const QString &text, int at = 0) const {
    for (int n = 1;; ++n) {
      const QString key = QStringLiteral("Item%1").arg(n);
      if (Value(section, key).isEmpty())
        return {};
      const QStringList fields = Fields(section, key);
      if (fields.value(at) == text)
        return fields;
    }
  }

private:
  QHash<QString, QHash<QString, QString>> sections_;
};

// What stands on a stage, as the sequence's Moves name it: the labware and
// the stage riser under it (captions; no riser: empty).
struct StagePlace {
  QString labware;
  QString riser;
};
// The stages (1 to 6) whose labware is judged. A stage left out holds
// nothing a tip works in: the tip rack the tips are taken from, the head
// nests, or nothing at all.
using Deck = std::map<int, StagePlace>;

// Follows the lines of a run and tells the first one after which the tips
// hold more than their maximum or give more than they hold, or that takes
// the head into what stands under it: with tips on, a tip end below the
// floor of the labware under it; without, the head's tip mounts below its
// top. Tips go on where the bare head comes down onto the tip rack (the
// 1/8/12 module) or at the magazine's clamp stroke while none are on (the
// 96/384 module), and off at the head's eject stroke or the magazine's clamp
// stroke while they are on. Into the tip rack the head and tips go down to
// the stage; the tip chute, the nests and places without labware are not
// judged.
class TipLog {
public:
  TipLog(const ConfigText &config, bool serialDilute, const QString &head, const QString &tips, const Deck &deck,
         int rackStage = 0) {
    const QString device = config.Value(QStringLiteral("DeviceType"), QStringLiteral("Installed"));
    const QString axes = QStringLiteral("Device_Type%1_Cage%2").arg(device, serialDilute ? "2" : "1");
    std::map<QString, QStringList> axis;
    for (int n = 1; n <= 8; ++n) {
      const QStringList fields = config.Fields(axes, QStringLiteral("Axis%1").arg(n));
      if (fields.size() > 13)
        axis[fields.first()] = fields;
    }
    const QStringList headItem = config.ItemWith(QStringLiteral("HeadType"), head);
    const QStringList tipItem = config.ItemWith(QStringLiteral("TipType"), tips);
    if (!axis.count(QStringLiteral("Z")) || !axis.count(QStringLiteral("S")) || headItem.size() < 20 ||
        tipItem.size() < 19) {
      problem_ = "the configuration names no such axes, head or tips";
      return;
    }
    // The Z axis: 0 at the top of its travel; its steps and the sign the
    // stage's Z reference is counted with.
    stepZ_ = axis[QStringLiteral("Z")].at(1).toDouble();
    signZ_ = axis[QStringLiteral("Z")].at(13).toDouble();
    // The plunger: the sign that draws liquid in.
    drawS_ = axis[QStringLiteral("S")].at(12).toDouble();

    // The tip end stands, above the instrument's base, at the head mount's
    // height less the head's depth and the tips' depth, lowered by the Z
    // axis's travel (and the calibration's correction DeltaZ, in steps).
    const QString zc = QStringLiteral("Z_Calibration");
    mountHeight_ = config.Number(zc, QStringLiteral("MountHeight"));
    deltaZ_ = config.Number(zc, QStringLiteral("DeltaZ"));
    upperStage_ = config.Number(zc, QStringLiteral("StageHeightUpper"));
    lowerStage_ = config.Number(zc, QStringLiteral("StageHeightLower"));
    const int channels = headItem.at(5).toInt();
    const QString kind = headItem.at(1);
    const QString name = headItem.at(16);
    if (channels <= 1)
      headDepth_ = name != QLatin1String("1_CH_SHORT") ? config.Number(zc, QStringLiteral("Headdepth_1ch_Long"))
                   : kind == QLatin1String("SERIALDILUTE") ? config.Number(zc, QStringLiteral("HeadDepth_1ch_Short"))
                                                           : 0;
    else if (channels == 8)
      headDepth_ = config.Number(zc, QStringLiteral("HeadDepth_8ch"));
    else if (channels == 12)
      headDepth_ = config.Number(zc, QStringLiteral("HeadDepth_12ch"));
    else if ((channels == 96 || channels == 384) && kind == QLatin1String("MICROTITER"))
      headDepth_ = config.Number(zc, QStringLiteral("HeadDepth_96_384"));
    tipDepth_ = tipItem.at(10).toDouble();
    // Without tips the head's tip mounts reach the mount depth of its tip
    // size below its end.
    const double size = headItem.at(3).toDouble();
    const QString mount = size == 12.5 ? QStringLiteral("12") : QString::number(size);
    mountDepth_ = config.Number(zc, QStringLiteral("TipMountDepth") + mount);

    // The liquid the tips may hold: the smaller of the head's and the tips'
    // maximum. The plunger is empty at its aspirate origin, the head's S
    // origin raised by the head's largest blow-out volume; it draws at the
    // head's volume factor (steps a microlitre) or, with the head's volume
    // correction on, at the factor its table gives for the volume then held,
    // times the liquid's motor steps factor (the default liquid's).
    maxVolume_ = std::min(headItem.at(3).toDouble(), tipItem.at(3).toDouble());
    // The plunger's base (the head's S origin) and, below it, the 1/8/12
    // heads' eject stroke (the head's eject travel, millimetres on the S
    // axis, away from drawing) and the stroke 1.2 mm short of it before it;
    // the 96/384 module's magazine clamp stroke (the module's field 7).
    base_ = headItem.at(12).toDouble();
    const double stepS = axis[QStringLiteral("S")].at(1).toDouble();
    ejectStroke_ = std::round(base_ - headItem.at(13).toDouble() / stepS * drawS_);
    preEjectStroke_ = std::round(base_ - (headItem.at(13).toDouble() - 1.2) / stepS * drawS_);
    magazineStroke_ = config.ItemWith(QStringLiteral("CageType"), QStringLiteral("MICROTITER"), 1).value(7).toDouble();
    headMax_ = headItem.at(3).toDouble();
    volumeFactor_ = headItem.at(6).toDouble();
    origin_ = std::round(headItem.at(4).toDouble() * volumeFactor_ * drawS_ + headItem.at(12).toDouble());
    if (headItem.at(19).toInt() != 0) {
      const QString section = !tipItem.at(18).isEmpty()
                                  ? tipItem.at(18)
                                  : QStringLiteral("VolumeCorrection_%1_%2").arg(name, headItem.at(3));
      for (int n = 1;; ++n) {
        const QStringList point = config.Fields(section, QStringLiteral("Item%1").arg(n));
        if (point.size() < 2 || point.first().isEmpty())
          break;
        correction_.push_back({point.at(0).toDouble() / 100 * headMax_, point.at(1).toDouble()});
      }
    }
    const QString liquid = config.Value(QStringLiteral("Volumetric"), QStringLiteral("Default"));
    const QStringList liquidItem = config.Fields(QStringLiteral("Volumetric"), QStringLiteral("Item") + liquid);
    liquidFactor_ = liquidItem.size() > 5 ? liquidItem.at(5).toDouble() : 0;
    if (liquidFactor_ <= 0) {
      problem_ = "the configuration's default liquid has no motor steps factor";
      return;
    }

    // Where the head stands over the deck, in millimetres: the stage X and Y
    // (96/384 module) or the serial-dilute X and Y at the step factor of
    // the encoders' state, for the head's channel count.
    serialDilute_ = serialDilute;
    const QString dt = QStringLiteral("DeviceType");
    sdStepsPerMm_ = config.Number(dt, config.Value(dt, QStringLiteral("SDXYEncoderStatus")).toInt() != 0
                                          ? QStringLiteral("SDXYEncoderMMStepFactorOn")
                                          : QStringLiteral("SDXYEncoderMMStepFactorOff"));
    if (!serialDilute) {
      if (!axis.count(QStringLiteral("X")) || !axis.count(QStringLiteral("Y"))) {
        problem_ = "the configuration names no X and Y axes";
        return;
      }
      stepX_ = axis[QStringLiteral("X")].at(1).toDouble();
      stepY_ = axis[QStringLiteral("Y")].at(1).toDouble();
    }
    const int pair = channels <= 1 ? 5 : channels == 8 ? 7 : 9;
    // A place's labware has the standard plate footprint, its A1 well where
    // the configuration says an A1 well is taught; the places stand further
    // apart than a footprint, so a head within one stands over that place.
    const double a1x = config.Number(QStringLiteral("PlateType"), QStringLiteral("SBSA1Xmm"));
    const double a1y = config.Number(QStringLiteral("PlateType"), QStringLiteral("SBSA1Ymm"));
    const auto place = [&](const QString &position, int stage, const StagePlace &what) {
      const QStringList item = config.ItemWith(QStringLiteral("Position_") + device, position, 1);
      const QStringList plate = config.ItemWith(QStringLiteral("PlateType"), what.labware);
      if (item.size() < 12 || plate.size() < 12) {
        problem_ = "no position " + position.toStdString() + " or labware " + what.labware.toStdString();
        return;
      }
      Place p;
      p.stage = stage;
      p.name = position;
      p.labware = what.labware;
      const double x = serialDilute ? item.at(pair).toDouble() : item.at(3).toDouble() * stepX_;
      const double y = serialDilute ? item.at(pair + 1).toDouble() : item.at(4).toDouble() * stepY_;
      p.centreX = x - a1x + kFootprintWidth / 2;
      p.centreY = y - a1y + kFootprintDepth / 2;
      const double riser =
          what.riser.isEmpty()
              ? 0
              : config.ItemWith(QStringLiteral("StageRiserType"), what.riser).value(1).toDouble();
      const double level = item.at(11).toInt() != 0 ? lowerStage_ : upperStage_;
      p.surface = level + riser;
      p.top = p.surface + plate.at(4).toDouble();
      p.floor = p.top - plate.at(11).toDouble();
      p.rack = plate.value(1) == QLatin1String("TIPRACK");
      places_.push_back(p);
    };
    for (const auto &[stage, what] : deck)
      place(QStringLiteral("Stage %1").arg(stage), stage, what);
    place(QStringLiteral("Wash Station"), 0, {QStringLiteral("Wash Station"), QString()});
    if (rackStage > 0)
      place(QStringLiteral("Tip Rack Stage %1").arg(rackStage), rackStage,
            {QStringLiteral("300 uL Tip Rack"), QString()});
  }

  double MaxVolume() const { return maxVolume_; }

  // The first fault of the run whose lines `sent` are, in words; nothing
  // when the tips kept within their volume and the head clear of the deck.
  std::optional<std::string> Fault(const QStringList &sent) const {
    if (!problem_.empty())
      return problem_;
    double x = 0, y = 0;
    qint64 z = 0, s = 0;
    double held = 0;
    bool tips = false;
    const auto at = [&](int i, const std::string &what) {
      return "line " + std::to_string(i + 1) + " \"" + sent.at(i).toStdString() + "\": " + what;
    };
    for (int i = 0; i < sent.size(); ++i) {
      const QStringList words = sent.at(i).trimmed().toUpper().split(u' ', Qt::SkipEmptyParts);
      if (words.size() == 2 && words.first() == QLatin1String("HOME")) {
        const QString &axis = words.at(1);
        const bool all = axis == QLatin1String("ALL");
        if (all || axis == (serialDilute_ ? QLatin1String("SD_X") : QLatin1String("X")))
          x = 0;
        if (all || axis == (serialDilute_ ? QLatin1String("SD_Y") : QLatin1String("Y")))
          y = 0;
        if (all || axis == QLatin1String("Z"))
          z = 0;
        if (all || axis == QLatin1String("S")) {
          held = Plunger(s, 0, held);
          s = 0;
        }
        continue;
      }
      if (words.size() != 3 || words.first() != QLatin1String("MOVE"))
        continue;
      bool number = false;
      const qint64 target = words.at(2).toLongLong(&number);
      if (!number)
        continue;
      const QString &axis = words.at(1);
      if (axis == QLatin1String("S")) {
        if (serialDilute_ && tips && double(target) == ejectStroke_) {
          tips = false;
          held = 0;
        } else if (!serialDilute_ && double(target) == magazineStroke_) {
          tips = !tips;
          held = 0;
        } else if (!(serialDilute_ && double(target) == preEjectStroke_) && target * drawS_ > 0 &&
                   double(target) * drawS_ < base_ * drawS_) {
          // Between the plunger's home and its base: pushed past every
          // blow-out, giving more than the tips hold.
          return at(i, "the plunger goes " + std::to_string((base_ - double(target)) * drawS_) +
                           " steps past its base, giving more than the tips hold");
        } else {
          held = Plunger(s, target, held);
        }
        s = target;
        // Each line's target is rounded to a whole step: half a percent
        // of the maximum covers that many times over.
        if (held > maxVolume_ * 1.005)
          return at(i, "the tips hold " + std::to_string(held) + " uL, more than their maximum of " +
                           std::to_string(maxVolume_) + " uL");
        continue;
      }
      if (axis == QLatin1String("Z"))
        z = target;
      else if (axis == (serialDilute_ ? QLatin1String("SD_X") : QLatin1String("X")))
        x = serialDilute_ ? double(target) / sdStepsPerMm_ : double(target) * stepX_;
      else if (axis == (serialDilute_ ? QLatin1String("SD_Y") : QLatin1String("Y")))
        y = serialDilute_ ? double(target) / sdStepsPerMm_ : double(target) * stepY_;
      else
        continue;
      // The head, moved down or across, over what stands there.
      if (const auto fault = IntoDeck(z, x, y, tips))
        return at(i, *fault);
    }
    return std::nullopt;
  }

  // Whether a row of the walk that says a Z line would drive the head into
  // the deck tells the truth: the line's Z with the head and (`tips`) tips
  // named takes their end below what the row names by the millimetres named
  // (to a hundredth): the floor or top of labware at a place of the deck
  // that holds it, or, where the run names no place, the upper stage's
  // surface, the higher of the two.
  ::testing::AssertionResult DeckRowHolds(const std::string &rows) const {
    static const QRegularExpression row(QStringLiteral(
        "\"MOVE Z (-?\\d+)\" would drive the head into the deck: (the tip end|the head's end) would stand "
        "(\\d+(?:\\.\\d+)?) mm below (?:the (floor|top) of the (.+?) at (.+?)|(the surface of the upper stage))"
        "(?: \\(| \\||\\n|$)"));
    const QRegularExpressionMatch m = row.match(QString::fromStdString(rows));
    if (!m.hasMatch())
      return ::testing::AssertionFailure() << "no row of the deck in:\n" << rows;
    const bool tips = m.captured(2) == QLatin1String("the tip end");
    const double end = End(m.captured(1).toLongLong(), tips);
    const auto holds = [&](double bound) -> ::testing::AssertionResult {
      if (std::abs(bound - end - m.captured(3).toDouble()) > 0.006)
        return ::testing::AssertionFailure()
               << m.captured(0).toStdString() << ": the end stands " << bound - end << " mm below it";
      return ::testing::AssertionSuccess();
    };
    if (!m.captured(7).isEmpty())
      return holds(upperStage_);
    if (tips != (m.captured(4) == QLatin1String("floor")))
      return ::testing::AssertionFailure() << "tips are held to the floor, the bare head to the top: "
                                           << m.captured(0).toStdString();
    for (const Place &place : places_)
      if (place.labware == m.captured(5) && place.name == m.captured(6))
        return holds(m.captured(4) == QLatin1String("floor") ? place.floor : place.top);
    return ::testing::AssertionFailure() << "no such labware on the deck: " << m.captured(0).toStdString();
  }

private:
  // The standard plate footprint, millimetres.
  static constexpr double kFootprintWidth = 127.76;
  static constexpr double kFootprintDepth = 85.48;

  struct Place {
    int stage = 0; // 0: not a stage
    QString name;
    QString labware;
    double centreX = 0, centreY = 0;
    // Above the instrument's base: the stage level with the riser on it,
    // the labware's top on that, the floor of its wells its well depth
    // below the top.
    double surface = 0;
    double top = 0;
    double floor = 0;
    bool rack = false; // a tip rack, which the head goes down into
  };

  // The steps the plunger moves to draw `volume` more when the tips hold
  // `held`: the factor is the one for the volume held after the draw.
  double Stroke(double held, double volume) const { return volume * Factor(held + volume) * liquidFactor_; }
  // Steps a microlitre for `volume` held: the head's own factor, or its
  // correction table's at the first point that holds the volume, on the
  // straight line from the point before.
  double Factor(double volume) const {
    if (correction_.empty())
      return volumeFactor_;
    for (size_t i = 0; i < correction_.size(); ++i) {
      const auto &[at, factor] = correction_[i];
      if (at < volume)
        continue;
      if (i == 0)
        return factor;
      const auto &[before, factorBefore] = correction_[i - 1];
      if (at == before)
        continue;
      const double value = std::abs(factorBefore + (factor - factorBefore) / (at - before) * (volume - before));
      if (value > 0)
        return value;
    }
    // Above the table's last point the tips hold more than the head's
    // maximum already: the last factor tells by how much well enough.
    return correction_.back().second;
  }
  // The volume held once the plunger has gone from `from` to `to`, holding
  // `held` before: nothing at or below the aspirate origin; a draw adds the
  // volume whose stroke it is; a move back gives liquid in proportion to the
  // travel back to the origin.
  double Plunger(qint64 from, qint64 to, double held) const {
    const double before = (double(from) - origin_) * drawS_;
    const double after = (double(to) - origin_) * drawS_;
    if (after <= 0)
      return 0;
    const double drawn = after - std::max(before, 0.0);
    if (drawn <= 0)
      return before > 0 ? held * after / before : 0;
    double low = 0;
    double high = drawn / (volumeFactor_ * liquidFactor_) + 1;
    for (int i = 0; i < 64 && Stroke(held, high) < drawn; ++i)
      high *= 2;
    for (int i = 0; i < 64; ++i) {
      const double middle = (low + high) / 2;
      (Stroke(held, middle) < drawn ? low : high) = middle;
    }
    return held + (low + high) / 2;
  }
  // The height above the instrument's base of the lowest point of the head
  // at Z `z`: the tip end with tips, else the end of its tip mounts. The
  // mount's height less the head's depth and the tips' (or the mounts')
  // depth, lowered by the Z axis's travel (and the calibration's correction
  // DeltaZ, in steps).
  double End(qint64 z, bool tips) const {
    return mountHeight_ - headDepth_ - (tips ? tipDepth_ : mountDepth_) - (double(z) + deltaZ_) * stepZ_ * signZ_;
  }
  // The place whose footprint (`x`, `y`) lies in, the nearest centre of two.
  const Place *Over(double x, double y) const {
    const Place *over = nullptr;
    double nearest = 0;
    for (const Place &place : places_) {
      const double dx = std::abs(x - place.centreX);
      const double dy = std::abs(y - place.centreY);
      if (dx > kFootprintWidth / 2 || dy > kFootprintDepth / 2)
        continue;
      if (!over || dx + dy < nearest) {
        over = &place;
        nearest = dx + dy;
      }
    }
    return over;
  }
  // Why the head at Z `z` over (`x`, `y`), with or without `tips`, stands
  // in what is there; nothing when it is clear, or nothing judged is there.
  // The bare head coming down onto the tip rack takes tips.
  std::optional<std::string> IntoDeck(qint64 z, double x, double y, bool &tips) const {
    const Place *over = Over(x, y);
    if (!over)
      return std::nullopt;
    const double end = End(z, tips);
    // A line is rounded to a whole step, so is the reference it counts from.
    const double slack = 2 * stepZ_;
    if (over->rack) {
      if (!tips && end <= over->top + slack)
        tips = true;
      if (End(z, tips) >= over->surface - slack)
        return std::nullopt;
      return "the " + std::string(tips ? "tip end" : "head's end") + " stands " +
             std::to_string(over->surface - End(z, tips)) + " mm below the stage under the rack at " +
             over->name.toStdString();
    }
    const double bound = tips ? over->floor : over->top;
    if (end >= bound - slack)
      return std::nullopt;
    return std::string(tips ? "the tip end stands " : "the head's end stands ") + std::to_string(bound - end) +
           " mm below the " + (tips ? "floor" : "top") + " of the " + over->labware.toStdString() + " at " +
           over->name.toStdString();
  }

  std::string problem_;
  bool serialDilute_ = false;
  double stepX_ = 0, stepY_ = 0, sdStepsPerMm_ = 1;
  double stepZ_ = 0, signZ_ = 0, drawS_ = 0;
  double mountHeight_ = 0, deltaZ_ = 0, upperStage_ = 0, lowerStage_ = 0, headDepth_ = 0, tipDepth_ = 0;
  double mountDepth_ = 0, base_ = 0, ejectStroke_ = 0, preEjectStroke_ = 0, magazineStroke_ = 0;
  double maxVolume_ = 0, headMax_ = 0, volumeFactor_ = 0, origin_ = 0, liquidFactor_ = 0;
  std::vector<std::pair<double, double>> correction_; // (volume, steps a microlitre)
  std::vector<Place> places_;
};

} // namespace firstrun
