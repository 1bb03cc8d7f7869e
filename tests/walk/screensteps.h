#pragma once
// Steps of a walk on a virtual screen: letting the program settle after a
// user's action, and keeping a picture of the screen for a person to look at.

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

namespace screensteps {

// Windows closed meanwhile are gone, and the program has run for `ms`.
inline void Settle(int ms = 50) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QTest::qWait(ms);
}

// The whole screen, once settled, as <folder>/<name>.png.
inline void Picture(const QString &folder, const QString &name) {
  Settle(150);
  const QString path = folder + u'/' + name + QStringLiteral(".png");
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(path)) << "no picture of " << qPrintable(name);
}

} // namespace screensteps
