#include "accesskeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHash>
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
  std::function<QString()> get;
  std::function<void(const QString &)> set;
  QPointer<QWidget> holder; // the control, or the tab bar of a tab
};

// Marks the controls a window has given keys to: run again, the window lets
// them keep theirs before the controls it shows since are given any.
const char kGiven[] = "orbelleAccessKeyGiven";

} // namespace

namespace {

// The page of a stacked widget (a tab's page) nearest above `control` and
// below `scope`; nullptr when there is none.
QWidget *PageOf(QWidget *control, const QWidget *scope) {
  for (QWidget *w = control; w && w != scope; w = w->parentWidget())
    if (qobject_cast<const QStackedWidget *>(w->parentWidget()))
      return w;
  return nullptr;
}

// Where in `plain` (a caption without its key) the letter `key` can carry
// one: a word's first letter before one inside a word; -1 for nowhere.
qsizetype PlaceOf(const QString &plain, QChar key) {
  for (int pass = 0; pass < 2; ++pass)
    for (qsizetype i = 0; i < plain.size(); ++i) {
      const QChar c = plain.at(i);
      const bool wordStart = i == 0 || !plain.at(i - 1).isLetterOrNumber();
      if (c.toLower() == key && (pass == 1 || wordStart) && (i == 0 || plain.at(i - 1) != u'&'))
        return i;
    }
  return -1;
}

// The letters that could carry the key of `plain`, in the order a key is
// looked for, without those in `taken`.
QList<QChar> Candidates(const QString &plain, const QSet<QChar> &taken) {
  QList<QChar> letters;
  for (int pass = 0; pass < 2; ++pass)
    for (qsizetype i = 0; i < plain.size(); ++i) {
      const QChar c = plain.at(i).toLower();
      const bool wordStart = i == 0 || !plain.at(i - 1).isLetterOrNumber();
      if (c.isLetterOrNumber() && (pass == 1 || wordStart) && (i == 0 || plain.at(i - 1) != u'&') &&
          !taken.contains(c) && !letters.contains(c))
        letters << c;
    }
  return letters;
}

// One caption of a window as keys are handed out.
struct Keyed {
  Caption caption;
  QWidget *page = nullptr; // the stacked page (a tab's) it stands on, if any
  QString plain;           // without its key
  QChar original;          // the key it came with
  QChar key;               // the key it gets
};

// Two captions that can show together and so may not share a key: all but
// those on different pages of one stack (only one page of a stack shows at
// a time, and Alt reaches only what shows).
bool ShowTogether(const Keyed &a, const Keyed &b) {
  return !(a.page && b.page && a.page != b.page && a.page->parentWidget() == b.page->parentWidget());
}

// The window's captions keyed: each keeps a key that is free, the others
// get the first free letter of theirs, and one left without takes a letter
// from captions that can move to another of theirs (as often as it takes),
// so that every caption has a key when the letters allow it. Controls keyed
// before keep their letters before new ones are given any.
void GiveAll(const QWidget *window, std::vector<Caption> captions, const QSet<QChar> &taken) {
  std::stable_partition(captions.begin(), captions.end(),
                        [](const Caption &caption) { return caption.holder->property(kGiven).toBool(); });
  std::vector<Keyed> all;
  for (const Caption &caption : captions) {
    caption.holder->setProperty(kGiven, true);
    const QString text = caption.get();
    all.push_back({caption, PageOf(caption.holder, window), WithoutKey(text), KeyOf(text), QChar()});
  }
  const auto holders = [&all](QChar letter, size_t i) {
    std::vector<size_t> found;
    for (size_t j = 0; j < all.size(); ++j)
      if (j != i && all[j].key == letter && ShowTogether(all[i], all[j]))
        found.push_back(j);
    return found;
  };
  for (size_t i = 0; i < all.size(); ++i)
    if (const QChar key = all[i].original; !key.isNull() && !taken.contains(key) && holders(key, i).empty())
      all[i].key = key;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].key.isNull())
      for (const QChar c : Candidates(all[i].plain, taken))
        if (holders(c, i).empty()) {
          all[i].key = c;
          break;
        }
  // A bounded search: a window has a few dozen captions at most, and one
  // that would take longer keeps its caption without a key.
  int budget = 20000;
  std::function<bool(size_t, const QSet<QChar> &)> place = [&](size_t i, const QSet<QChar> &seen) {
    for (const QChar c : Candidates(all[i].plain, taken)) {
      if (seen.contains(c) || --budget < 0)
        continue;
      QSet<QChar> deeper = seen;
      deeper.insert(c);
      std::vector<QChar> before;
      for (const Keyed &entry : all)
        before.push_back(entry.key);
      const std::vector<size_t> moving = holders(c, i);
      all[i].key = c;
      for (size_t j : moving)
        all[j].key = QChar();
      bool placed = true;
      for (size_t j : moving)
        placed = placed && place(j, deeper);
      if (placed)
        return true;
      for (size_t j = 0; j < all.size(); ++j)
        all[j].key = before[j];
    }
    return false;
  };
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].key.isNull() && !Candidates(all[i].plain, taken).isEmpty()) {
      budget = 20000;
      place(i, {});
    }
  for (const Keyed &entry : all) {
    if (entry.key == entry.original)
      continue;
    const qsizetype at = entry.key.isNull() ? -1 : PlaceOf(entry.plain, entry.key);
    entry.caption.set(at < 0 ? entry.plain : entry.plain.left(at) + u'&' + entry.plain.mid(at));
  }
}

} // namespace

void GiveWindow(QWidget *window, const QSet<QChar> &taken) {
  if (!window)
    return;
  std::vector<Caption> found;
  for (QWidget *control : window->findChildren<QWidget *>()) {
    if (!Offered(control, window))
      continue;
    if (auto *bar = qobject_cast<QTabBar *>(control)) {
      const QPointer<QTabBar> held = bar;
      for (int tab = 0; tab < bar->count(); ++tab)
        found.push_back({[held, tab] { return held ? held->tabText(tab) : QString(); },
                         [held, tab](const QString &text) {
                           if (held)
                             held->setTabText(tab, text);
                         },
                         bar});
      continue;
    }
    // A frame whose title carries a key takes the keyboard to its first
    // control: it keeps one, beside the others.
    const auto *frame = qobject_cast<const QGroupBox *>(control);
    if (CaptionOf(control) || (frame && !KeyOf(frame->title()).isNull())) {
      const QPointer<QWidget> held = control;
      found.push_back({[held] {
                         if (const auto *group = qobject_cast<const QGroupBox *>(held.data()))
                           return group->title();
                         return held ? CaptionOf(held).value_or(QString()) : QString();
                       },
                       [held](const QString &text) {
                         if (held)
                           SetCaption(held, text);
                       },
                       control});
    }
  }
  GiveAll(window, found, taken);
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
