#pragma once
// The template of one command type, one per command plug-in. The bare class
// answers empty values to every read and ignores every write.

#include "componentfactory.h"
#include "orbellecmds_export.h"

#include <QString>
#include <memory>

class ICmdForm;
class ICmds;

// Type codes of ParentType and ChildType.
namespace cmdtype {
constexpr qint16 NoParent = 0;     // the two roots
constexpr qint16 Body = 1;         // ordinary commands of a sequence body
constexpr qint16 Procedure = 2;    // procedures
constexpr qint16 GlobalAssign = 3; // Global Value Assign commands
constexpr qint16 AssignChild = 4;  // children of a Global Value Assign (none)
} // namespace cmdtype

class ORBELLE_CMDS_EXPORT ICmd : public Component {
public:
  ~ICmd() override;
  virtual bool CanTest() const { return false; }
  virtual bool Children() const { return false; }
  virtual qint16 ChildType() const { return 0; }
  // The plug-in's form; the same object every time.
  virtual std::shared_ptr<ICmdForm> Form() { return nullptr; }
  virtual bool Intrinsic() const { return false; }
  // The template key, e.g. "ASPIRATE", "TipCollect".
  virtual QString Key() const { return {}; }
  virtual qint16 ParentType() const { return 0; }
  virtual bool Root() const { return false; }
  virtual std::shared_ptr<ICmds> ObjectParent() const { return nullptr; }
  virtual void setObjectParent(const std::shared_ptr<ICmds> &) {}
  // "Intrinsic" or the instrument module's name "Pellion".
  virtual QString ModuleName() const { return {}; }
  virtual bool GlobalValues() const { return false; }
};
