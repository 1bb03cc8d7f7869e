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

// Keys handed out one after another can run out for a caption whose letters
// the ones before it took, where another choice would have left one for it.
// Each caption left without a key takes a letter of its own from one that
// can move to another of its letters (as often as it takes), so that every
// caption has a key when the letters allow it.
QStringList Reassigned(const QStringList &given, const QSet<QChar> &taken) {
  const qsizetype count = given.size();
  QList<QString> plain;
  QList<QChar> key;
  QHash<QChar, qsizetype> owner;
  for (qsizetype i = 0; i < count; ++i) {
    key << KeyOf(given.at(i));
    plain << WithoutKey(given.at(i));
    if (!key.last().isNull())
      owner.insert(key.last(), i);
  }
  std::function<bool(qsizetype, QSet<QChar> &)> place = [&](qsizetype i, QSet<QChar> &seen) {
    for (const QChar c : Candidates(plain.at(i), taken)) {
      if (seen.contains(c))
        continue;
      seen.insert(c);
      if (!owner.contains(c) || place(owner.value(c), seen)) {
        owner.insert(c, i);
        key[i] = c;
        return true;
      }
    }
    return false;
  };
  bool moved = false;
  for (qsizetype i = 0; i < count; ++i)
    if (key.at(i).isNull() && !Candidates(plain.at(i), taken).isEmpty()) {
      QSet<QChar> seen;
      moved = place(i, seen) || moved;
    }
  if (!moved)
    return given;
  QStringList result;
  for (qsizetype i = 0; i < count; ++i) {
    const qsizetype at = key.at(i) == KeyOf(given.at(i)) ? -1 : PlaceOf(plain.at(i), key.at(i));
    result << (at < 0 ? given.at(i) : plain.at(i).left(at) + u'&' + plain.at(i).mid(at));
  }
  return result;
}

// Keys for `captions` beside `taken`; the letters they hold afterwards. The
// controls keyed before keep their letters before new ones are given any.
QSet<QChar> GiveCaptions(std::vector<Caption> captions, const QSet<QChar> &taken) {
  std::stable_partition(captions.begin(), captions.end(),
                        [](const Caption &caption) { return caption.holder->property(kGiven).toBool(); });
  QStringList texts;
  for (const Caption &caption : captions) {
    caption.holder->setProperty(kGiven, true);
    texts << caption.get();
  }
  const QStringList given = Reassigned(Unique(texts, taken), taken);
  QSet<QChar> used;
  for (size_t i = 0; i < captions.size(); ++i) {
    const QString &text = given.at(qsizetype(i));
    if (text != texts.at(qsizetype(i)))
      captions[i].set(text);
    if (const QChar key = KeyOf(text); !key.isNull())
      used.insert(key);
  }
  return used;
}

// The captions of `scope` itself first, then those of each page of a
// stacked widget in it, page by page: only one page of a stack shows at a
// time, and Alt reaches only what shows, so the pages of one stack may use
// the same letters, never one of the controls around them. Where the letters
// left around a page key none of a caption of it, the controls around the
// pages are given theirs again leaving that caption's letters free, as long
// as that keys every one of them.
void GiveScope(const QWidget *scope, const std::vector<Caption> &captions, const QSet<QChar> &taken) {
  std::vector<Caption> own;
  std::vector<Caption> paged;
  QList<QWidget *> pages;
  for (const Caption &caption : captions) {
    QWidget *page = PageOf(caption.holder, scope);
    if (!page) {
      own.push_back(caption);
      continue;
    }
    paged.push_back(caption);
    if (!pages.contains(page))
      pages << page;
  }
  const auto keyless = [&taken](const Caption &caption) {
    const QString text = caption.get();
    return KeyOf(text).isNull() && !Candidates(WithoutKey(text), taken).isEmpty();
  };
  QSet<QChar> spare; // letters the controls around the pages leave free
  for (int round = 0; round < 4; ++round) {
    QSet<QChar> around = taken + GiveCaptions(own, taken + spare);
    if (std::any_of(own.begin(), own.end(), keyless)) {
      // Leaving those letters free costs a key around the pages: not done.
      spare.clear();
      around = taken + GiveCaptions(own, taken);
      round = 4;
    }
    for (QWidget *page : pages) {
      std::vector<Caption> inside;
      for (const Caption &caption : paged)
        if (PageOf(caption.holder, scope) == page)
          inside.push_back(caption);
      GiveScope(page, inside, around);
    }
    QSet<QChar> wanted;
    for (const Caption &caption : paged)
      if (keyless(caption))
        for (const QChar c : Candidates(WithoutKey(caption.get()), taken))
          wanted.insert(c);
    wanted -= spare;
    if (wanted.isEmpty())
      return;
    spare += wanted;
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
  GiveScope(window, found, taken);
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
