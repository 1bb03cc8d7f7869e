/*
 * Turns script values, errors and procedure lists into bytes and back, and cuts a byte stream into
 * length-prefixed frames. Writers and readers are pairs that must keep the same field order and
 * widths. Objects do not cross: the sender keeps them in its ObjectTable and sends a handle, and
 * the receiver wraps that in a RemoteObject whose calls go back through the ObjectPeer. Codec
 * bounds text, array sizes and depth while reading, looks at the deadline on long values, and
 * leaves the reason for a failed read in failure_.
 */
#include "scriptprotocol.h"

#include "scriptlimits.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>

namespace scriptprotocol {

namespace {

constexpr int kObjectGone = 91;

ScriptError TooLarge(const QString &what) {
  return ScriptError{scriptlimits::OutOfMemory, QStringLiteral("Out of memory: %1").arg(what), 0};
}

// Walks nested arrays depth first and stops at the first value beyond a limit. The outermost array
// has depth 0, so 64 levels pass and a 65th is refused.
bool Check(const ScriptValue &value, ScriptError &error, int depth) {
  if (value.type() == ScriptValue::Type::String && value.AsString().size() > scriptlimits::kMaxTextLength) {
    error = TooLarge(QStringLiteral("a text of %1 characters").arg(value.AsString().size()));
    return false;
  }
  if (value.type() != ScriptValue::Type::Array)
    return true;
  if (depth >= scriptlimits::kMaxDepth) {
    error = TooLarge(QStringLiteral("arrays nested more than %1 deep").arg(scriptlimits::kMaxDepth));
    return false;
  }
  const auto array = value.AsArray();
  if (!array)
    return true;
  if (array->items.size() > scriptlimits::kMaxArrayItems) {
    error = TooLarge(QStringLiteral("an array of %1 items").arg(array->items.size()));
    return false;
  }
  for (const ScriptValue &item : array->items)
    if (!Check(item, error, depth + 1))
      return false;
  return true;
}

} // namespace

ObjectPeer::~ObjectPeer() = default;

// Holds the peer weakly, so an object a script keeps does not keep the connection alive; calls
// after the peer is gone fail with kObjectGone.
RemoteObject::RemoteObject(std::weak_ptr<ObjectPeer> peer, quint32 handle, QString typeName)
    : peer_(std::move(peer)), handle_(handle), typeName_(std::move(typeName)) {}

bool RemoteObject::Invoke(const QString &member, Call call, const QList<ScriptValue> &args, ScriptValue &result,
                          ScriptError &error) {
  // The locked pointer also keeps the peer alive until the call returns.
  const auto peer = peer_.lock();
  if (!peer) {
    error = ScriptError{kObjectGone, QStringLiteral("The object %1 is no longer available").arg(typeName_), 0};
    return false;
  }
  return peer->InvokeRemote(handle_, member, call, args, result, error);
}

bool RemoteObject::IsProperty(const QString &member) const {
  const auto peer = peer_.lock();
  return peer && peer->IsPropertyRemote(handle_, member);
}

bool RemoteObject::Of(const ObjectPeer *peer) const {
  const auto mine = peer_.lock();
  return mine && mine.get() == peer;
}

// An object sent twice gets the same handle. The table owns a reference, so an address used as key
// cannot pass to a new object while its entry exists.
quint32 ObjectTable::Add(const std::shared_ptr<ScriptObject> &object) {
  if (const auto it = byObject_.constFind(object.get()); it != byObject_.constEnd())
    return *it;
  const quint32 handle = next_++;
  byHandle_.insert(handle, object);
  byObject_.insert(object.get(), handle);
  return handle;
}

std::shared_ptr<ScriptObject> ObjectTable::Find(quint32 handle) const { return byHandle_.value(handle); }

// next_ is not set back, so a handle given out before the clear finds nothing instead of a newer
// object.
void ObjectTable::Clear() {
  byHandle_.clear();
  byObject_.clear();
}

// The value is written even when the call failed, so the reader can take the same three parts in
// either case.
void Codec::WriteOutcome(QDataStream &out, bool ok, const ScriptError &error, const ScriptValue &value) {
  out << ok;
  WriteError(out, error);
  Write(out, value);
}

// The return value says whether the outcome could be read; ok says whether the call itself
// succeeded. A stream that ran out in the earlier parts is still noticed, since its status sticks
// and Read tests it.
bool Codec::ReadOutcome(QDataStream &in, bool &ok, ScriptError &error, ScriptValue &value) {
  ok = false;
  in >> ok;
  error = ReadError(in);
  return Read(in, value);
}

// A stream that ran out counts as cut short whatever the caller suspected, since wrong-looking
// data is then only a result of the missing bytes. Returns false so that callers can return it
// directly.
bool Codec::Fail(QDataStream &in, Failure failure) {
  failure_ = in.status() == QDataStream::ReadPastEnd ? Failure::CutShort : failure;
  return false;
}

// A text as QDataStream writes it (its length in bytes, then UTF-16 big-
// endian; 0xffffffff for a null text), taken in by pieces so that the time
// limit is looked at while a long one comes in, into one buffer that is
// made no larger than the message can fill.
bool Codec::ReadText(QDataStream &in, QString &text) {
  quint32 bytes = 0;
  in >> bytes;
  if (in.status() != QDataStream::Ok)
    return Fail(in, Failure::CutShort);
  if (bytes == 0xffffffff) {
    text = QString();
    return true;
  }
  // The limit counts characters and the prefix counts bytes, two per character: 33,554,432
  // characters are 67,108,864 bytes and just pass. An odd count cannot be UTF-16.
  if (bytes % 2 != 0 || qint64(bytes) > scriptlimits::kMaxTextLength * 2)
    return Fail(in, Failure::Malformed);
  if (!in.device() || in.device()->bytesAvailable() < qint64(bytes)) {
    failure_ = Failure::CutShort;
    return false;
  }
  text = QString(qsizetype(bytes / 2), Qt::Uninitialized);
  char *data = reinterpret_cast<char *>(text.data());
  constexpr quint32 kPiece = 1 << 20;
  for (quint32 done = 0; done < bytes;) {
    // The first piece is taken without a look at the clock, so a text of up to 1 MiB does not fail
    // here for time. One of 2.5 MiB comes in three pieces, with a look before the second and the
    // third.
    if (done > 0 && deadline_.hasExpired()) {
      failure_ = Failure::TimeLimit;
      return false;
    }
    const quint32 piece = std::min(kPiece, bytes - done);
    if (in.readRawData(data + done, int(piece)) != int(piece))
      return Fail(in, Failure::CutShort);
    done += piece;
  }
  // The raw bytes are still big-endian; they are put into the machine's order in place, without a
  // second buffer.
  qFromBigEndian<char16_t>(data, qsizetype(bytes / 2), data);
  return true;
}

// Starts a fresh read; nested values go through ReadValue instead, so that the failure, the clock
// count and the depth carry on through the whole value.
bool Codec::Read(QDataStream &in, ScriptValue &value) {
  failure_ = Failure::None;
  sinceClock_ = 0;
  return ReadValue(in, value, 0);
}

void Codec::Write(QDataStream &out, const ScriptValue &value) {
  // The type goes out as its enum number, so both processes must agree on the numbering of
  // ScriptValue::Type.
  out << quint8(value.type());
  switch (value.type()) {
  case ScriptValue::Type::Empty:
  case ScriptValue::Type::Null: break;
  case ScriptValue::Type::Boolean: out << value.AsBoolean(); break;
  case ScriptValue::Type::Integer:
  case ScriptValue::Type::Long: out << qint32(value.AsInteger()); break;
  case ScriptValue::Type::Double:
  case ScriptValue::Type::Date: out << value.AsDouble(); break;
  case ScriptValue::Type::String: out << value.AsString(); break;
  case ScriptValue::Type::Object: {
    const auto object = value.AsObject();
    const auto peer = peer_.lock();
    // An object that came from this peer goes back as its own handle, so the other side gets its
    // original object and not a proxy of a proxy. Any other object, a proxy of a different peer
    // included, is entered in this side's table and offered as ours.
    const auto *remote = dynamic_cast<const RemoteObject *>(object.get());
    if (remote && remote->Of(peer.get())) {
      out << false << remote->Handle(); // one of the receiver's own
    } else {
      out << true << mine_.Add(object) << object->TypeName();
    }
    break;
  }
  case ScriptValue::Type::Array: {
    const auto array = value.AsArray();
    // A missing array is written as no bounds and no items, and so arrives as an empty array. An
    // array with one bound of 2 and three items is written as 1, 2, 3 and then the items.
    const QList<int> bounds = array ? array->upperBounds : QList<int>();
    out << qint32(bounds.size());
    for (int b : bounds)
      out << qint32(b);
    Write(out, array ? array->items : QList<ScriptValue>());
    break;
  }
  }
}

void Codec::Write(QDataStream &out, const QList<ScriptValue> &values) {
  out << qint32(values.size());
  for (const ScriptValue &v : values)
    Write(out, v);
}

bool Codec::ReadValue(QDataStream &in, ScriptValue &value, int depth) {
  // The clock is looked at now and then: a value is quick to read.
  if (++sinceClock_ % 4096 == 0 && deadline_.hasExpired()) {
    failure_ = Failure::TimeLimit;
    return false;
  }
  quint8 type = 0;
  in >> type;
  switch (ScriptValue::Type(type)) {
  case ScriptValue::Type::Empty: value = ScriptValue(); break;
  case ScriptValue::Type::Null: value = ScriptValue::Null(); break;
  case ScriptValue::Type::Boolean: {
    bool b = false;
    in >> b;
    value = ScriptValue::Boolean(b);
    break;
  }
  case ScriptValue::Type::Integer:
  case ScriptValue::Type::Long: {
    qint32 n = 0;
    in >> n;
    // Both kinds travel as 32 bits; the type byte decides whether the number is narrowed to 16
    // again.
    value =
        ScriptValue::Type(type) == ScriptValue::Type::Integer ? ScriptValue::Integer(qint16(n)) : ScriptValue::Long(n);
    break;
  }
  case ScriptValue::Type::Double:
  case ScriptValue::Type::Date: {
    double d = 0;
    in >> d;
    value = ScriptValue::Type(type) == ScriptValue::Type::Double ? ScriptValue::Double(d) : ScriptValue::Date(d);
    break;
  }
  case ScriptValue::Type::String: {
    QString s;
    if (!ReadText(in, s))
      return false;
    value = ScriptValue::String(s);
    break;
  }
  case ScriptValue::Type::Object: {
    bool senders = false;
    quint32 handle = 0;
    in >> senders >> handle;
    // The flag is seen from the sender: true means its own object, which gets a proxy here, and
    // false means one of ours, looked up by handle. A handle no longer in the table reads as Empty
    // and does not fail the message.
    if (senders) {
      QString typeName;
      in >> typeName;
      value = ScriptValue::Object(std::make_shared<RemoteObject>(peer_, handle, typeName));
    } else {
      const auto object = mine_.Find(handle);
      value = object ? ScriptValue::Object(object) : ScriptValue();
    }
    break;
  }
  case ScriptValue::Type::Array: {
    // Bounds the recursion whatever the sender wrote, with the same depth that CheckValue allows.
    if (depth >= scriptlimits::kMaxDepth)
      return Fail(in, Failure::Malformed);
    qint32 dims = 0;
    in >> dims;
    if (dims < 0 || dims > 60)
      return Fail(in, Failure::Malformed);
    auto array = std::make_shared<ScriptArray>();
    for (qint32 i = 0; i < dims; ++i) {
      qint32 b = 0;
      in >> b;
      array->upperBounds.append(b);
    }
    qint32 n = 0;
    in >> n;
    // Tested before the reserve below, so a wrong count cannot ask for memory beyond the array
    // limit.
    if (n < 0 || n > scriptlimits::kMaxArrayItems)
      return Fail(in, Failure::Malformed);
    array->items.reserve(n);
    for (qint32 i = 0; i < n; ++i) {
      ScriptValue item;
      if (!ReadValue(in, item, depth + 1))
        return false;
      array->items.append(std::move(item));
    }
    value = ScriptValue::Array(array);
    break;
  }
  default: return Fail(in, Failure::Malformed);
  }
  // The plain reads above do not test the stream one by one; its status keeps the first error, so
  // one test here covers them.
  return in.status() == QDataStream::Ok || Fail(in, Failure::Malformed);
}

// Each value starts at depth 0, so the nesting limit applies to each separately. After a failure,
// values may hold those read before it.
bool Codec::Read(QDataStream &in, QList<ScriptValue> &values) {
  failure_ = Failure::None;
  sinceClock_ = 0;
  qint32 n = 0;
  in >> n;
  if (n < 0 || n > scriptlimits::kMaxArrayItems)
    return Fail(in, Failure::Malformed);
  values.clear();
  for (qint32 i = 0; i < n; ++i) {
    ScriptValue v;
    if (!ReadValue(in, v, 0))
      return false;
    values.append(std::move(v));
  }
  return true;
}

bool CheckValue(const ScriptValue &value, ScriptError &error) { return Check(value, error, 0); }

void WriteError(QDataStream &out, const ScriptError &error) {
  out << qint32(error.number) << error.description << qint32(error.line);
}

// Gives no sign of failure itself; the caller has to look at the stream's status.
ScriptError ReadError(QDataStream &in) {
  qint32 number = 0, line = 0;
  QString description;
  in >> number >> description >> line;
  return ScriptError{number, description, line};
}

void WriteProcedures(QDataStream &out, const QList<ScriptProcedure> &procedures) {
  out << qint32(procedures.size());
  for (const ScriptProcedure &p : procedures)
    out << p.Name << qint32(p.NumArgs) << p.HasReturnValue;
}

QList<ScriptProcedure> ReadProcedures(QDataStream &in) {
  qint32 n = 0;
  in >> n;
  QList<ScriptProcedure> out;
  // The count is not trusted alone: the loop ends once the stream fails, so a large count in a
  // short message does not run on. The caller learns of the failure from the stream's status.
  for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
    ScriptProcedure p;
    qint32 args = 0;
    in >> p.Name >> args >> p.HasReturnValue;
    p.NumArgs = args;
    out.append(p);
  }
  return out;
}

// The length is four bytes, big-endian, and does not count itself: a payload of 5 bytes makes a
// frame of 9.
QByteArray Frame(const QByteArray &payload) {
  QByteArray frame(4, Qt::Uninitialized);
  qToBigEndian(quint32(payload.size()), frame.data());
  frame += payload;
  return frame;
}

// False means the stream cannot be continued; true without a payload means more bytes are needed.
// The buffer may hold several frames, so call it until no payload comes.
bool TakeFrame(QByteArray &buffer, std::optional<QByteArray> &payload) {
  payload.reset();
  if (buffer.size() < 4)
    return true;
  const quint32 length = qFromBigEndian<quint32>(buffer.constData());
  // Refused as soon as the length is known, before the body is gathered.
  if (length > kMaxFrame)
    return false;
  // Summed in 64 bits so that adding the prefix cannot wrap.
  if (quint64(buffer.size()) < 4 + quint64(length))
    return true;
  payload = buffer.mid(4, length);
  // Bytes of the next frame stay: from 12 bytes with a length of 5, 9 are removed and 3 remain.
  buffer.remove(0, 4 + length);
  return true;
}

} // namespace scriptprotocol
