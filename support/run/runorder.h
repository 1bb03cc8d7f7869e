#pragma once
// The run of an edited sequence in its order, without a run list: the Main
// Sequence, then its selected commands, each with the assignments linked to
// run before and after it, a loop's body for its passes and a call's
// procedure where the call stands. The run list's builder lays out the same
// order (flowcontrol::ExpansionOf says what each command runs after itself);
// the sequence editor's check of its tree goes over it through a visitor
// that may leave out what it met before in the same state.

#include <QList>
#include <QString>

class CmdFields;
class Fields;

namespace runorder {

class Visitor {
public:
  virtual ~Visitor() = default;
  // A command as the run meets it; false leaves out what it runs after
  // itself (its body, its procedure), and Leave is not called for it.
  virtual bool Enter(Fields &record) = 0;
  // Before pass `pass` (from 2) of a body that runs more than once; false
  // ends the passes.
  virtual bool AnotherPass(Fields &record, int pass) = 0;
  // After what a command Enter let in has run.
  virtual void Leave(Fields &record) = 0;
};

// The whole run of `document`.
void WalkRun(CmdFields &document, Visitor &visitor);
// The run from one command of `document` on, as if the run met it there
// (a procedure no call reaches, a body a loop never runs).
void WalkFrom(CmdFields &document, const QString &key, Visitor &visitor);

} // namespace runorder
