#include <QApplication>
#include <QLocale>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace testsupport {
void InstallPerTestEnvironment();
}

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Tests that depend on the locale set their own; the others run as in en_US.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  ::testing::InitGoogleMock(&argc, argv);
  testsupport::InstallPerTestEnvironment();
  return RUN_ALL_TESTS();
}
