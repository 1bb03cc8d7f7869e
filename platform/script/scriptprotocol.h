#pragma once
// The messages between a script control and its script host process.
//
// Every message is a frame: four bytes of length (big-endian), then a
// QDataStream payload whose first byte is its Op. The control sends calls
// (AddCode, Run, Reset) and waits for their Reply; while it waits,
// the host may send requests of its own (MsgBox, InputBox, CreateObject,
// Invoke / IsProperty on one of the control's objects), each answered by a
// Reply before the host goes on. Either side may ask the other to Invoke
// an object it handed over.
//
// Objects cross by handle: each side keeps the objects it handed over in an
// ObjectTable, and sees the other side's objects as RemoteObject, whose
// calls go back over the wire. A RemoteObject whose peer is gone fails.

#include "script_export.h"
#include "scriptbackend.h"
#include "scriptvalue.h"

#include <QByteArray>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace scriptprotocol {

enum class Op : quint8 {
  AddCode = 1,  // language, code, timeout, allowUI -> ok, error, defined
  Run,          // language, name, args, timeout, allowUI -> ok, error, value
  Reset,        // -> (nothing)
  Invoke,       // handle, member, call, args -> ok, error, value
  IsProperty,   // handle, member -> bool
  MsgBox,       // prompt, style, title -> int
  InputBox,     // prompt, title, default -> given, text
  CreateObject, // progId -> ok, error, value
  Reply = 100,
};

// Exit codes of the host that tell the control what happened.
constexpr int kExitOutOfMemory = 86;
// The largest frame either side accepts.
constexpr quint32 kMaxFrame = quint32(1) << 29;
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_4;

// The other side, as far as objects are concerned.
class ORBELLE_SCRIPT_EXPORT ObjectPeer {
public:
  virtual ~ObjectPeer();
  virtual bool InvokeRemote(quint32 handle, const QString &member, ScriptObject::Call call,
                            const QList<ScriptValue> &args, ScriptValue &result, ScriptError &error) = 0;
  virtual bool IsPropertyRemote(quint32 handle, const QString &member) = 0;
};

class ORBELLE_SCRIPT_EXPORT RemoteObject final : public ScriptObject {
public:
  RemoteObject(std::weak_ptr<ObjectPeer> peer, quint32 handle, QString typeName);
  QString TypeName() const override { return typeName_; }
  bool Invoke(const QString &member, Call call, const QList<ScriptValue> &args, ScriptValue &result,
              ScriptError &error) override;
  bool IsProperty(const QString &member) const override;
  quint32 Handle() const { return handle_; }
  bool Of(const ObjectPeer *peer) const;

private:
  std::weak_ptr<ObjectPeer> peer_;
  quint32 handle_;
  QString typeName_;
};

// This side's objects handed to the other, by handle.
class ORBELLE_SCRIPT_EXPORT ObjectTable {
public:
  quint32 Add(const std::shared_ptr<ScriptObject> &object); // one object keeps one handle
  std::shared_ptr<ScriptObject> Find(quint32 handle) const;
  void Clear();

private:
  QHash<quint32, std::shared_ptr<ScriptObject>> byHandle_;
  QHash<const ScriptObject *, quint32> byObject_;
  quint32 next_ = 1;
};

// Writes and reads values, objects included.
class ORBELLE_SCRIPT_EXPORT Codec {
public:
  // Why the last read failed.
  enum class Failure {
    None,
    CutShort,  // the message ended inside the value
    Malformed, // not a value, or one beyond the limits
    TimeLimit, // the deadline passed while the value was read
  };

  Codec(ObjectTable &mine, std::weak_ptr<ObjectPeer> peer) : mine_(mine), peer_(std::move(peer)) {}
  void Write(QDataStream &out, const ScriptValue &value);
  void Write(QDataStream &out, const QList<ScriptValue> &values);
  // False (with LastFailure) for a value that does not read.
  bool Read(QDataStream &in, ScriptValue &value);
  bool Read(QDataStream &in, QList<ScriptValue> &values);
  // The outcome of a call or a code's addition: whether it succeeded, its
  // error and its value. Reading it is false when the value does not read
  // (success and error are read all the same).
  void WriteOutcome(QDataStream &out, bool ok, const ScriptError &error, const ScriptValue &value);
  bool ReadOutcome(QDataStream &in, bool &ok, ScriptError &error, ScriptValue &value);
  Failure LastFailure() const { return failure_; }
  // Reading a value stops once the deadline has passed: a value that takes
  // longer to take in than its call may last fails the call in time.
  void SetDeadline(QDeadlineTimer deadline) { deadline_ = deadline; }

private:
  bool ReadValue(QDataStream &in, ScriptValue &value, int depth);
  bool ReadText(QDataStream &in, QString &text);
  bool Fail(QDataStream &in, Failure failure);

  ObjectTable &mine_;
  std::weak_ptr<ObjectPeer> peer_;
  Failure failure_ = Failure::None;
  QDeadlineTimer deadline_{QDeadlineTimer::Forever};
  quint32 sinceClock_ = 0; // values read since the deadline was last looked at
};

// False (with error 7, "Out of memory: ...") for a value beyond the limits
// of scriptlimits.h.
ORBELLE_SCRIPT_EXPORT bool CheckValue(const ScriptValue &value, ScriptError &error);

ORBELLE_SCRIPT_EXPORT void WriteError(QDataStream &out, const ScriptError &error);
ORBELLE_SCRIPT_EXPORT ScriptError ReadError(QDataStream &in);
ORBELLE_SCRIPT_EXPORT void WriteProcedures(QDataStream &out, const QList<ScriptProcedure> &procedures);
ORBELLE_SCRIPT_EXPORT QList<ScriptProcedure> ReadProcedures(QDataStream &in);

// A payload in its frame.
ORBELLE_SCRIPT_EXPORT QByteArray Frame(const QByteArray &payload);
// Takes one whole frame's payload off the front of buffer, if there is one.
// False when the buffer starts with a frame longer than kMaxFrame.
ORBELLE_SCRIPT_EXPORT bool TakeFrame(QByteArray &buffer, std::optional<QByteArray> &payload);

} // namespace scriptprotocol
