/*
 * Builds a plugin whose factory method returns a new Connect on each call, named by the
 * TEST_MODULE_NAME macro of the build.
 */
#include "testmodule.h"

#include <QObject>

namespace {
int counter = 0;

class Connect final : public NamedComponent {
public:
  QString Name() const override { return QStringLiteral(TEST_MODULE_NAME); }
  int Serial() const override { return serial_; }

private:
  // Incremented before use, so the first object gets 1.
  int serial_ = ++counter;
};
} // namespace

class TestModule : public QObject, public ComponentModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ComponentModule_iid)
  Q_INTERFACES(ComponentModule)
public:
  std::shared_ptr<Component> CreateConnect() override { return std::make_shared<Connect>(); }
};

#include "testmodule.moc"
