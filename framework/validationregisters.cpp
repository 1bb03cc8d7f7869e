#include "validationregisters.h"

#include "fields.h"
#include "keyedlist.h"

namespace {

const QString kPrefix = QStringLiteral("VALIDATE:Register");
const QString kLocked = QStringLiteral("Locked");

// The template part of a command's key (or of a run-list entry's).
QStringView KindOf(const QString &key) {
  const qsizetype dot = key.indexOf(u'.');
  return dot < 0 ? QStringView(key) : QStringView(key).left(dot);
}

// n of "VALIDATE:Register<n>", with whether it is the Locked companion; 0
// for any other key.
int RegisterNumber(QStringView key, bool &locked) {
  locked = false;
  if (key.size() <= kPrefix.size() || !key.startsWith(kPrefix, Qt::CaseInsensitive))
    return 0;
  QStringView rest = key.mid(kPrefix.size());
  if (rest.endsWith(kLocked, Qt::CaseInsensitive)) {
    locked = true;
    rest.chop(kLocked.size());
  }
  if (rest.isEmpty() || rest.size() > 2 || rest.front() == u'0')
    return 0;
  int n = 0;
  for (const QChar c : rest) {
    if (c < u'0' || c > u'9')
      return 0;
    n = n * 10 + (c.unicode() - u'0');
  }
  return n >= 1 && n <= ValidationRegisters::kCount ? n : 0;
}

// A Locked companion's value: mostly the Boolean itself, read in place.
bool IsTrue(const QVariant &value) {
  if (value.typeId() == QMetaType::Bool)
    return *static_cast<const bool *>(value.constData());
  return value.toBool();
}

} // namespace

ValidationRegisters::ValidationRegisters() { values_.fill(QVariant::fromValue<qint16>(0)); }

bool ValidationRegisters::operator==(const ValidationRegisters &other) const { return Same(values_, other.values_); }

bool ValidationRegisters::Same(const State &a, const State &b) {
  for (size_t n = 1; n < a.size(); ++n)
    if (!SameExactValue(a[n], b[n]) && (a[n].metaType() != b[n].metaType() || a[n] != b[n]))
      return false;
  return true;
}

const ValidationRegisters::Layout &ValidationRegisters::LayoutOf(const Fields &record, const void *fields) {
  // Records sharing one set of fields (the entries of one command) have
  // one layout: found by the fields, without reading their keys again.
  // A slot per address, the last one met there kept: a sequence's commands
  // are few next to the entries that share their fields.
  LayoutOfFields *slot = nullptr;
  if (fields) {
    slot = &layoutOfFields_[(quintptr(fields) >> 4) * 0x9e3779b97f4a7c15ULL >> (64 - kLayoutSlotBits)];
    if (slot->address == fields && slot->generation == generation_ && !slot->fields.expired())
      return layouts_[size_t(slot->layout)];
  }
  const Layout &layout = FindLayout(record);
  if (slot)
    *slot = {fields, record.SharedFieldsToken(), generation_, int(&layout - layouts_.data())};
  return layout;
}

const ValidationRegisters::Layout &ValidationRegisters::FindLayout(const Fields &record) {
  const QStringView kind = KindOf(record.Key);
  const int count = record.Count();
  // Whether the places noted for the kind still name the record's fields.
  const auto fits = [&](const Layout &layout) {
    if (layout.count != count || kind.compare(layout.kind, Qt::CaseInsensitive) != 0)
      return false;
    // The very text noted, or one that reads the same.
    const auto same = [](const QString &key, const QString &noted) {
      return key.constData() == noted.constData() || key.compare(noted, Qt::CaseInsensitive) == 0;
    };
    for (const Place &place : layout.places) {
      if (!same(record.At(place.value).Key.text(), place.valueKey))
        return false;
      if (place.locked > 0 && !same(record.At(place.locked).Key.text(), place.lockedKey))
        return false;
    }
    return true;
  };
  if (last_ >= 0 && fits(layouts_[size_t(last_)]))
    return layouts_[size_t(last_)];
  for (size_t i = 0; i < layouts_.size(); ++i)
    if (fits(layouts_[i])) {
      last_ = int(i);
      return layouts_[i];
    }
  Layout layout{kind.toString(), count, {}};
  std::array<int, kCount + 1> value{};
  std::array<int, kCount + 1> locked{};
  for (int position = 1; position <= count; ++position) {
    bool isLocked = false;
    const int n = RegisterNumber(record.At(position).Key.text(), isLocked);
    if (n == 0)
      continue;
    int &slot = isLocked ? locked[size_t(n)] : value[size_t(n)];
    if (slot == 0) // the first of two fields of one key is the one read
      slot = position;
  }
  for (int n = 1; n <= kCount; ++n)
    if (const int at = value[size_t(n)]; at > 0) {
      const int lockedAt = locked[size_t(n)];
      layout.places.push_back(
          {n, at, lockedAt, record.At(at).Key.text(), lockedAt > 0 ? record.At(lockedAt).Key.text() : QString()});
    }
  // A few kinds of command, each in a form or two: kept while they are few.
  if (layouts_.size() >= 64) {
    layouts_.clear();
    ++generation_; // the layouts noted by fields are gone
  }
  layouts_.push_back(std::move(layout));
  last_ = int(layouts_.size()) - 1;
  return layouts_.back();
}

void ValidationRegisters::Carry(Fields &record) {
  const auto token = record.SharesFields() ? record.SharedFieldsToken().lock() : nullptr;
  const Layout &layout = LayoutOf(record, token.get());
  writes_.clear();
  for (const Place &place : layout.places) {
    const QVariant &held = record.At(place.value).Value;
    QVariant &running = values_[size_t(place.n)];
    if (place.locked > 0 && IsTrue(record.At(place.locked).Value)) {
      running = held;
      continue;
    }
    if (!SameExactValue(held, running))
      writes_.push_back(&place);
  }
  if (writes_.empty())
    return;
  const auto write = [&] {
    for (const Place *place : writes_) {
      // Written by key: a record sharing its fields takes its own copy first.
      const QString key = record.At(place->value).Key.text();
      if (Field *field = record.Find(key))
        field->Value = values_[size_t(place->n)];
    }
  };
  if (!token) {
    write();
    return;
  }
  // Records that share their fields and are given the same values come to
  // share again: every pass of a loop, every call of a procedure at one
  // place of the deck. Without it each would hold a copy of all its fields.
  std::vector<Carried> &met = carried_[token.get()];
  for (const Carried &earlier : met) {
    if (earlier.writes.size() != writes_.size())
      continue;
    bool same = true;
    for (size_t i = 0; same && i < writes_.size(); ++i)
      same = earlier.writes[i].first == writes_[i]->n &&
             SameExactValue(earlier.writes[i].second, values_[size_t(writes_[i]->n)]);
    if (same) {
      record.ShareFieldsOf(earlier.result);
      return;
    }
  }
  Carried carried;
  // Holding the fields shared keeps their address from naming other fields.
  carried.source.ShareFieldsOf(record);
  for (const Place *place : writes_)
    carried.writes.emplace_back(place->n, values_[size_t(place->n)]);
  write();
  carried.result.ShareFieldsOf(record);
  // A few states per command; a sequence's commands are kept while they
  // are not too many.
  if (met.size() >= kMostCarriedPerFields)
    met.erase(met.begin());
  if (carried_.size() >= kMostCarriedFields) {
    carried_.clear();
    carried_[token.get()].push_back(std::move(carried));
    return;
  }
  met.push_back(std::move(carried));
}
