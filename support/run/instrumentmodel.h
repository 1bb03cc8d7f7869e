#pragma once
// A model of the instrument that validation walks a run list against: where
// each axis stands, the slider, the pumps, the fitted module, the axes the
// configuration's section for the device and module has lines for, and the
// travel it gives every axis, Z and S with their release positions (the rule
// the simulated instrument keeps too, travelrule.h), and what stands under
// the head in height (the deck, deckheights.h). It takes the lines a run
// would send, in the run's order, and refuses the first one the instrument
// would refuse or that would drive the head or its tips into what stands
// under it; it answers the questions among them as an instrument with
// nothing out of the ordinary answers.

#include "currentrecords.h"
#include "deckheights.h"
#include "travelrule.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <QVariant>

#include <array>
#include <memory>
#include <optional>

class Fields;

class InstrumentModel final {
public:
  // The words of a line, read where they stand: lines have a few.
  using Words = QVarLengthArray<QStringView, 8>;

  // The instrument that `records` describe (device, fitted module, axes).
  explicit InstrumentModel(const CurrentRecords &records);

  struct Refusal {
    QString Line;
    // Why the instrument refuses it, in the words the user reads.
    QString Reason;
    // For a move beyond the travel: the axis ("X", "SD_Y", ...) and how many
    // millimetres beyond its limit the target lies (by the axis's steps per
    // millimetre; nothing when the configuration gives the axis no step
    // size). Empty and nothing for any other refusal.
    QString Axis;
    std::optional<double> ExcessMm;
    // A Z move the instrument would make, into what stands under the head
    // (Reason says what and by how many millimetres).
    bool HitsDeck = false;
  };
  // Carries out one line. Nothing when the instrument accepts it, with its
  // answer in `reply`; otherwise why it is refused.
  std::optional<Refusal> Accept(QStringView line, QString &reply);

  // The command whose lines come next, by its run-list entry's key (which
  // names the sender of release positions, travelrule::SenderOfEntry, and
  // where the head engages by design), and the run state it reads and
  // writes: from here on every Z line is held to what stands under the
  // head at the place the run state names, with the head and tips the
  // settings have fitted as the command starts. Without a call no Z line
  // is held to the deck, and a release position is taken from any sender.
  void StartCommand(QStringView entryKey, const Fields &runState);

  // Where an axis stands ("X", "Y", "Z", "S", "SD_X", "SD_Y").
  qint64 Position(const QString &axis) const;
  bool SliderOpen() const { return sliderOpen_; }
  // Writes, after the bytes `key` holds, everything that makes the model
  // answer and refuse as it does now: two equal keys, the same answers and
  // refusals from here on.
  void AppendStateKey(QByteArray &key) const;

private:
  struct Axis {
    bool fitted = false;
    travelrule::Travel travel;
    travelrule::Travel openTravel; // X while the slider is open
    double stepMm = 0;             // millimetres per step
    qint64 position = 0;
    qint64 speed = 0;
  };
  // The axes in the order of AxisNames().
  static constexpr int kAxes = 6;
  // The axis a word names; nothing for a word that names none.
  Axis *AxisNamed(QStringView word);
  const Axis *AxisNamed(QStringView word) const;

  std::optional<Refusal> Move(QStringView line, const Words &words);
  static Refusal BeyondTravel(QStringView line, QStringView axis, qint64 target, qint64 limit, double stepMm,
                              bool sliderOpen);
  std::optional<Refusal> NotFitted(QStringView line, QStringView axis) const;
  std::optional<Refusal> IntoDeck(QStringView line, qint64 z);
  QString Status(const Words &words) const;

  std::array<Axis, kAxes> axes_;
  travelrule::ReleasePositions release_;
  QString module_; // the module's word as the instrument reports it: "96/384" or "SD"
  bool sliderOpen_ = false;
  QMap<int, bool> pumps_; // running, by number

  // The deck (shared by the model's copies: it only learns), and what the
  // command that sends the lines is and finds.
  std::shared_ptr<deckheights::Deck> deck_;
  travelrule::Senders sender_ = travelrule::kAnySender;
  const Fields *runState_ = nullptr;
  QString head_; // [HeadType] Installed as the command starts
  QString tip_;  // [TipType] Installed as the command starts
  bool tipsOff_ = false; // a Tip Eject's stroke took them off
  // The run state's place as IntoDeck read it last, and the place made of it.
  std::array<QVariant, 3> placeRead_;
  deckheights::Place place_;
};
