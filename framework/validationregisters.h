#pragma once
// The validation registers: the instrument state (head type, tip type,
// module, labware at the head's position, ...) that each command's own
// checks read from its fields "VALIDATE:Register<n>". They are carried from
// command to command in the order the commands run: a command whose
// "VALIDATE:Register<n>Locked" is True defines register n for the commands
// after it; every other register field a command holds is given the value
// the commands before it left.

#include "fields.h"
#include "orbellecmds_export.h"

#include <QString>
#include <QVariant>

#include <array>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class ORBELLE_CMDS_EXPORT ValidationRegisters final {
public:
  static constexpr int kCount = 20;

  // Every register the Integer 0, as at the start of a sequence.
  ValidationRegisters();

  // Carries the registers through one ticked command: takes what it
  // defines, gives it the rest. A field that already holds the running
  // value is left alone, so a record sharing its fields keeps sharing them.
  void Carry(Fields &record);

  bool operator==(const ValidationRegisters &other) const;
  const QVariant &Value(int n) const { return values_[size_t(n)]; }

  // The running values alone, to come back to: a walk that meets a body
  // again in a state it went through before takes the state it left then.
  using State = std::array<QVariant, kCount + 1>;
  const State &Values() const { return values_; }
  void Restore(const State &values) { values_ = values; }
  // Whether two states hold the same values, each of the same type.
  static bool Same(const State &a, const State &b);

private:
  // Where a kind of command keeps its register fields: most records of one
  // command list them at the same places, so a place is tried before the
  // record is searched.
  struct Place {
    int n;
    int value;  // 1-based position of "VALIDATE:Register<n>"
    int locked; // of its Locked companion; 0 when there is none
    // The keys' texts as noted: most records share one copy of each key.
    QString valueKey;
    QString lockedKey;
  };
  struct Layout {
    QString kind;
    int count = -1;
    std::vector<Place> places;
  };
  // `fields`: the record's shared fields, if it shares them.
  const Layout &LayoutOf(const Fields &record, const void *fields);
  const Layout &FindLayout(const Fields &record);

  std::array<QVariant, kCount + 1> values_;
  std::vector<Layout> layouts_;
  int last_ = -1;
  std::vector<const Place *> writes_;

  // What carrying made of records sharing one set of fields: the registers
  // written and the fields that resulted, shared by each record given them.
  struct Carried {
    Fields source;
    std::vector<std::pair<int, QVariant>> writes;
    Fields result;
  };
  static constexpr size_t kMostCarriedPerFields = 8;
  static constexpr size_t kMostCarriedFields = 4096;
  std::unordered_map<const void *, std::vector<Carried>> carried_;

  // The layout of records sharing one set of fields, by those fields.
  struct LayoutOfFields {
    const void *address = nullptr;
    std::weak_ptr<const void> fields;
    quint64 generation = 0;
    int layout = 0;
  };
  static constexpr int kLayoutSlotBits = 10;
  std::array<LayoutOfFields, size_t(1) << kLayoutSlotBits> layoutOfFields_{};
  quint64 generation_ = 0;
};
