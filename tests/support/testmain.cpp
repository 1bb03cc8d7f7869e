#include "accessiblenames.h"

#include <QApplication>
#include <QLocale>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace testsupport {
void InstallPerTestEnvironment();
}

int main(int argc, char **argv) {
  // Widget tests run without a screen; a test that reruns itself on a
  // virtual screen sets ORBELLE_TEST_ON_SCREEN to keep that screen.
  if (!qEnvironmentVariableIsSet("ORBELLE_TEST_ON_SCREEN"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // As the program's main() does.
  accessiblenames::InstallControlInterfaces();
  // Tests that depend on the locale set their own; the others run as in en_US.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  ::testing::InitGoogleMock(&argc, argv);
  testsupport::InstallPerTestEnvironment();
  return RUN_ALL_TESTS();
}
