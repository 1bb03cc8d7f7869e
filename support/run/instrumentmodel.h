#pragma once
// A model of the instrument that validation walks a run list against: where
// each axis stands, the slider, the pumps, the fitted module, the axes the
// configuration's section for the device and module has lines for, and the
// travel it gives the deck axes (the rule the simulated instrument keeps too). It
// takes the lines a run would send, in the run's order, and refuses the first
// one the instrument would refuse; it answers the questions among them as an
// instrument with nothing out of the ordinary answers.

#include "currentrecords.h"
#include "travelrule.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class InstrumentModel final {
public:
  // The instrument that `records` describe (device, fitted module, axes).
  explicit InstrumentModel(const CurrentRecords &records);

  struct Refusal {
    QString Line;
    // Why the instrument refuses it, in the words the user reads.
    QString Reason;
  };
  // Carries out one line. Nothing when the instrument accepts it, with its
  // answer in `reply`; otherwise why it is refused.
  std::optional<Refusal> Accept(const QString &line, QString &reply);

  // Where an axis stands ("X", "Y", "Z", "S", "SD_X", "SD_Y").
  qint64 Position(const QString &axis) const { return axes_.value(axis).position; }
  bool SliderOpen() const { return sliderOpen_; }

private:
  struct Axis {
    bool fitted = false;
    bool deck = false; // X, Y, SD X and SD Y keep their configured travel
    travelrule::Travel travel;
    travelrule::Travel openTravel; // X while the slider is open
    qint64 position = 0;
    qint64 speed = 0;
  };

  std::optional<Refusal> Move(const QString &line, const QStringList &words);
  std::optional<Refusal> NotFitted(const QString &line, const QString &axis) const;
  QString Status(const QStringList &words) const;

  QHash<QString, Axis> axes_;
  QString module_; // the module's word as the instrument reports it: "96/384" or "SD"
  bool sliderOpen_ = false;
  QHash<int, bool> pumps_; // running, by number
};
