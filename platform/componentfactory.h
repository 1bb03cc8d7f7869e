#pragma once
// Creation of components by identifier ("<module>.Connect").
//
// Every deliverable that others create by name is a plug-in module whose
// root object implements ComponentModule and hands out a fresh Connect object
// on each call. The factory finds "<module>.so" without regard to letter case
// in the plug-in folders only (the executable's plugins/ folder, then the
// folders of ORBELLE_PLUGIN_PATH), and gives no object, never a crash, for a
// name it refuses or a module that is missing or does not load.

#include "platform_export.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

// Base of every object created by identifier; callers cast it to the
// interface they expect (std::dynamic_pointer_cast<ICmd>(...)).
class ORBELLE_PLATFORM_EXPORT Component {
public:
  virtual ~Component();
  // The module the factory created it from ("OBPCalibrateZ"); empty for an
  // object made directly.
  const QString &PluginModule() const { return moduleName_; }

private:
  friend class ComponentFactory;
  QString moduleName_;
};

class ORBELLE_PLATFORM_EXPORT ComponentModule {
public:
  virtual ~ComponentModule();
  virtual std::shared_ptr<Component> CreateConnect() = 0;
};

#define ComponentModule_iid "org.orbelle.ComponentModule/1"
Q_DECLARE_INTERFACE(ComponentModule, ComponentModule_iid)

class ORBELLE_PLATFORM_EXPORT ComponentFactory {
public:
  // The folders searched, in order.
  static QStringList PluginFolders();
  // Full path of the module file for an identifier, or "" when the name is
  // refused or no such file exists.
  static QString ModulePath(const QString &identifier);
  // A fresh Connect object, or nullptr.
  static std::shared_ptr<Component> Create(const QString &identifier);

  template <typename T> static std::shared_ptr<T> CreateAs(const QString &identifier) {
    return std::dynamic_pointer_cast<T>(Create(identifier));
  }
};

// Declares the root object of a plug-in module. Use in one .cpp of the module:
//
//   class MyModule : public QObject, public ComponentModule {
//     Q_OBJECT
//     Q_PLUGIN_METADATA(IID ComponentModule_iid)
//     Q_INTERFACES(ComponentModule)
//   public:
//     std::shared_ptr<Component> CreateConnect() override { return std::make_shared<Connect>(); }
//   };
//   #include "connect.moc"   (or put the class in a header that AUTOMOC sees)
