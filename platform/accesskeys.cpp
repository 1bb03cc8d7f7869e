#include "accesskeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

#include <optional>

namespace accesskeys {

namespace {

// The position of the access key's letter; -1 for none.
qsizetype KeyAt(const QString &caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption.at(i) != u'&')
      continue;
    if (caption.at(i + 1) == u'&') {
      ++i;
      continue;
    }
    return i + 1;
  }
  return -1;
}

QString WithoutKey(const QString &caption) {
  const qsizetype at = KeyAt(caption);
  return at < 0 ? caption : caption.left(at - 1) + caption.mid(at);
}

// A free letter or digit of the caption (without its key), words' first
// letters first; -1 when there is none. A character after a plain "&&"
// cannot carry the key.
qsizetype FreeLetter(const QString &plain, const QSet<QChar> &taken) {
  for (int pass = 0; pass < 2; ++pass)
    for (qsizetype i = 0; i < plain.size(); ++i) {
      const QChar c = plain.at(i);
      const bool wordStart = i == 0 || !plain.at(i - 1).isLetterOrNumber();
      if (c.isLetterOrNumber() && (pass == 1 || wordStart) && !taken.contains(c.toLower()) &&
          (i == 0 || plain.at(i - 1) != u'&'))
        return i;
    }
  return -1;
}

// The caption of a control that can carry a key, or nothing.
std::optional<QString> CaptionOf(const QWidget *control) {
  if (const auto *button = qobject_cast<const QAbstractButton *>(control))
    return button->text();
  if (const auto *label = qobject_cast<const QLabel *>(control); label && label->buddy())
    return label->text();
  if (const auto *group = qobject_cast<const QGroupBox *>(control); group && group->isCheckable())
    return group->title();
  return std::nullopt;
}

void SetCaption(QWidget *control, const QString &caption) {
  if (auto *button = qobject_cast<QAbstractButton *>(control))
    button->setText(caption);
  else if (auto *label = qobject_cast<QLabel *>(control))
    label->setText(caption);
  else if (auto *group = qobject_cast<QGroupBox *>(control))
    group->setTitle(caption);
}

// A control the window offers: nothing between it and the window is hidden,
// but for a page a stacked widget (a tab page) keeps out of sight.
bool Offered(const QWidget *control, const QWidget *window) {
  for (const QWidget *w = control; w && w != window; w = w->parentWidget())
    if (w->isHidden() && !qobject_cast<const QStackedWidget *>(w->parentWidget()))
      return false;
  return true;
}

// One caption that can carry a key, and where it goes back to.
struct Caption {
  QString text;
  std::function<void(const QString &)> set;
  QPointer<QWidget> holder; // the control, or the tab bar of a tab
};

// Marks the controls a window has given keys to: run again, the window lets
// them keep theirs before the controls it shows since are given any.
const char kGiven[] = "orbelleAccessKeyGiven";

} // namespace

void GiveWindow(QWidget *window, const QSet<QChar> &taken) {
  if (!window)
    return;
  std::vector<Caption> found;
  for (QWidget *control : window->findChildren<QWidget *>()) {
    if (!Offered(control, window))
      continue;
    if (auto *bar = qobject_cast<QTabBar *>(control)) {
      for (int tab = 0; tab < bar->count(); ++tab)
        found.push_back({bar->tabText(tab),
                         [bar = QPointer<QTabBar>(bar), tab](const QString &text) {
                           if (bar)
                             bar->setTabText(tab, text);
                         },
                         bar});
      continue;
    }
    if (const std::optional<QString> caption = CaptionOf(control))
      found.push_back({*caption,
                       [control = QPointer<QWidget>(control)](const QString &text) {
                         if (control)
                           SetCaption(control, text);
                       },
                       control});
  }
  std::stable_partition(found.begin(), found.end(),
                        [](const Caption &caption) { return caption.holder->property(kGiven).toBool(); });
  for (const Caption &caption : found)
    caption.holder->setProperty(kGiven, true);
  QStringList captions;
  for (const Caption &caption : found)
    captions << caption.text;
  const QStringList given = Unique(captions, taken);
  for (size_t i = 0; i < found.size(); ++i)
    if (given.at(qsizetype(i)) != found[i].text)
      found[i].set(given.at(qsizetype(i)));
}

QStringList Unique(const QStringList &captions, QSet<QChar> taken) {
  QStringList result;
  for (const QString &caption : captions) {
    const qsizetype at = KeyAt(caption);
    if (at >= 0 && !taken.contains(caption.at(at).toLower())) {
      taken.insert(caption.at(at).toLower());
      result << caption;
      continue;
    }
    const QString plain = WithoutKey(caption);
    const qsizetype free = FreeLetter(plain, taken);
    if (free < 0) {
      result << plain;
      continue;
    }
    taken.insert(plain.at(free).toLower());
    result << plain.left(free) + u'&' + plain.mid(free);
  }
  return result;
}

QChar KeyOf(const QString &caption) {
  const qsizetype at = KeyAt(caption);
  return at < 0 ? QChar() : caption.at(at).toLower();
}

QString Plain(const QString &caption) {
  QString text = WithoutKey(caption);
  text.replace(QLatin1String("&&"), QLatin1String("&"));
  return text;
}

QSet<QChar> MenuBarLetters(const QWidget *mainWindow) {
  QSet<QChar> letters;
  const QMenuBar *bar = nullptr;
  if (mainWindow) {
    bar = mainWindow->window()->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
  } else {
    // A window made without a parent goes into the program's main window.
    for (const QWidget *top : QApplication::topLevelWidgets())
      if (qobject_cast<const QMainWindow *>(top) &&
          (bar = top->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly)))
        break;
  }
  if (!bar)
    return letters;
  for (const QAction *menu : bar->actions())
    if (const QChar key = KeyOf(menu->text()); !key.isNull())
      letters.insert(key);
  return letters;
}

void Give(const QList<QWidget *> &controls, const QSet<QChar> &taken) {
  QList<QWidget *> keyed;
  QStringList captions;
  for (QWidget *control : controls)
    if (const std::optional<QString> caption = control ? CaptionOf(control) : std::nullopt) {
      keyed << control;
      captions << *caption;
    }
  const QStringList given = Unique(captions, taken);
  for (qsizetype i = 0; i < keyed.size(); ++i)
    if (given.at(i) != captions.at(i))
      SetCaption(keyed.at(i), given.at(i));
}

} // namespace accesskeys
