// Writes the program's icon as PNG files for the desktop's icon theme:
//   orbelle-icons <folder> <size>...  ->  <folder>/<size>x<size>/apps/orbelle.png
// The icon is the one the main window shows, drawn at each size.

#include "shell/shellicons.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdio>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() < 3) {
    std::fprintf(stderr, "usage: orbelle-icons <folder> <size>...\n");
    return 2;
  }
  for (const QString &text : arguments.mid(2)) {
    bool ok = false;
    const int size = text.toInt(&ok);
    const QString folder = arguments.at(1) + QStringLiteral("/%1x%1/apps").arg(size);
    const QPixmap icon = ok ? shellicons::Icon(QStringLiteral("ORBELLE"), size) : QPixmap();
    if (icon.isNull() || !QDir().mkpath(folder) || !icon.save(folder + QStringLiteral("/orbelle.png"), "PNG")) {
      std::fprintf(stderr, "orbelle-icons: the %s icon could not be written\n", qPrintable(text));
      return 1;
    }
  }
  return 0;
}
