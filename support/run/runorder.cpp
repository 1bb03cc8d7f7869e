#include "runorder.h"

#include "cmdfields.h"
#include "fields.h"
#include "flowcontrol.h"

namespace runorder {

namespace {

const QString kMain = QStringLiteral("MAINSEQUENCE.1");
const QString kAssignKeyPart = QStringLiteral("GLOBALVALUEASSIGN.");
// As deep as the run list's builder lays out.
constexpr int kMostDepth = 200;

class Walk {
public:
  Walk(CmdFields &document, Visitor &visitor) : document_(document), visitor_(visitor) {}

  // A command with the assignments linked to it, as the builder lays one out.
  void Command(const QString &key) {
    // A procedure reached again from inside itself, or a runaway depth, is
    // left out as the builder leaves it out.
    if (expanding_.size() >= kMostDepth || expanding_.contains(key, Qt::CaseInsensitive))
      return;
    expanding_.append(key);
    Linked(document_.GlobalValuePreChange().get(), key);
    if (!key.contains(kAssignKeyPart))
      if (const auto record = document_.Item(key))
        Own(*record);
    Linked(document_.GlobalValuePostChange().get(), key);
    expanding_.removeLast();
  }

private:
  void Linked(const StringCollection *lists, const QString &key) {
    if (!lists || lists->Count() == 0)
      return;
    for (const QString &assignKey : listtext::Keys(lists->Item(key)))
      if (const auto assignment = document_.Item(assignKey); assignment && assignment->Selected)
        if (visitor_.Enter(*assignment))
          visitor_.Leave(*assignment);
  }

  void Own(Fields &record) {
    if (!visitor_.Enter(record))
      return;
    const flowcontrol::Expansion expansion = flowcontrol::ExpansionOf(document_, record);
    switch (expansion.kind) {
    case flowcontrol::Expansion::Kind::Body:
      for (int pass = 1; pass <= expansion.passes; ++pass) {
        if (pass > 1 && !visitor_.AnotherPass(record, pass))
          break;
        // Listed again for each pass: a pass may not change the document,
        // but the list is the document's as the builder reads it.
        for (const auto &child : document_.Children(expansion.key))
          if (child->Selected)
            Command(child->Key);
      }
      break;
    case flowcontrol::Expansion::Kind::Procedure:
      if (!expansion.key.isEmpty())
        Command(expansion.key);
      break;
    case flowcontrol::Expansion::Kind::None:
    case flowcontrol::Expansion::Kind::OtherFile:
    case flowcontrol::Expansion::Kind::Refused: break;
    }
    visitor_.Leave(record);
  }

  CmdFields &document_;
  Visitor &visitor_;
  QStringList expanding_;
};

} // namespace

void WalkRun(CmdFields &document, Visitor &visitor) { Walk(document, visitor).Command(kMain); }

void WalkFrom(CmdFields &document, const QString &key, Visitor &visitor) { Walk(document, visitor).Command(key); }

} // namespace runorder
