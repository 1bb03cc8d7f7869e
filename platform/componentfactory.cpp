/*
 * Turns a component identifier into an object: the name is checked, a matching plug-in file is
 * searched for, and the module's root object is asked for a new instance. Create drives these
 * steps and ModulePath does the search, taking the folders in the order PluginFolders gives them.
 * Both parse the identifier with moduleName, so they refuse the same names. Create reports a
 * failed step on stderr and returns nullptr.
 */
#include "componentfactory.h"

#include "installlayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include <cstdio>

Component::~Component() = default;
ComponentModule::~ComponentModule() = default;

namespace {

void complain(const QString &text) { std::fprintf(stderr, "Orbelle: %s\n", qPrintable(text)); }

// "<module>.Connect" -> "<module>", or "" when the identifier is not of that
// form or the module name could point outside the plug-in folders.
QString moduleName(const QString &identifier) {
  const QString id = identifier.trimmed();
  const int dot = id.lastIndexOf(u'.');
  // A dot position of -1 (no dot) or 0 (empty module) is refused. "a.b.Connect" passes here with
  // the dot at 3, but its module "a.b" still holds a dot and is refused below.
  if (dot <= 0 || id.mid(dot + 1).compare(u"Connect", Qt::CaseInsensitive) != 0)
    return {};
  const QString module = id.left(dot);
  if (module.contains(u'/') || module.contains(u'\\') || module.contains(u"..") || module.contains(u'.') ||
      module.contains(QChar(0)))
    return {};
  return module;
}

} // namespace

QStringList ComponentFactory::PluginFolders() {
  // Beside the program in the build folder, in <libdir>/orbelle/plugins once installed.
  QStringList folders = installlayout::PluginFolders();
  const QString extra = qEnvironmentVariable("ORBELLE_PLUGIN_PATH");
  // Empty parts are skipped because QDir takes an empty path as the working folder: "/a::/b" adds
  // two folders, not three.
  for (const QString &f : extra.split(u':', Qt::SkipEmptyParts))
    folders << f;
  return folders;
}

QString ComponentFactory::ModulePath(const QString &identifier) {
  const QString module = moduleName(identifier);
  if (module.isEmpty())
    return {};
  const QString wanted = module + QStringLiteral(".so");
  for (const QString &folder : PluginFolders()) {
    const QDir dir(folder);
    if (!dir.exists())
      continue;
    // The exact spelling is tried before the listing, but folder order comes first: "foo.Connect"
    // takes Foo.so from an earlier folder over foo.so in a later one.
    if (QFileInfo(dir.filePath(wanted)).isFile())
      return dir.filePath(wanted);
    const QStringList names = dir.entryList({QStringLiteral("*.so")}, QDir::Files);
    for (const QString &n : names)
      if (n.compare(wanted, Qt::CaseInsensitive) == 0)
        return dir.filePath(n);
  }
  return {};
}

std::shared_ptr<Component> ComponentFactory::Create(const QString &identifier) {
  if (moduleName(identifier).isEmpty()) {
    complain(QStringLiteral("refused component name \"%1\"").arg(identifier));
    return nullptr;
  }
  const QString path = ModulePath(identifier);
  if (path.isEmpty()) {
    complain(QStringLiteral("component \"%1\" not found in the plug-in folders").arg(identifier));
    return nullptr;
  }
  // The loader is never unloaded: objects from the module may outlive it.
  QPluginLoader loader(path);
  QObject *root = loader.instance();
  // The cast gives null both when nothing was loaded and when the root object lacks the interface,
  // so one check covers both.
  auto *module = qobject_cast<ComponentModule *>(root);
  if (!module) {
    complain(QStringLiteral("component \"%1\" could not be loaded: %2").arg(identifier, loader.errorString()));
    return nullptr;
  }
  // The object is then stamped with the file's base name, so PluginModule shows the letter case on
  // disk, not that of the identifier.
  auto object = module->CreateConnect();
  if (!object)
    complain(QStringLiteral("component \"%1\" gave no object").arg(identifier));
  else
    object->moduleName_ = QFileInfo(path).completeBaseName();
  return object;
}
