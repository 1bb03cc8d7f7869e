#pragma once
// A command's tree text is made from a few of its values and its page's
// captions, and a sequence repeats the same few. SummaryMemo hands back the
// text made last from the very same parts (one shared copy for every command
// that shows it) and makes it anew only when a part differs. The parts must
// be everything the text is made from.

#include <QList>
#include <QString>
#include <QVariant>

#include <initializer_list>

class SummaryMemo final {
public:
  template <class Make> QString Text(std::initializer_list<QVariant> parts, Make &&make) {
    if (!held_ || !same(parts)) {
      held_ = false; // until made: `make` may fail by an exception
      parts_ = QList<QVariant>(parts);
      text_ = make();
      held_ = true;
    }
    return text_;
  }

private:
  bool same(std::initializer_list<QVariant> parts) const;

  QList<QVariant> parts_;
  QString text_;
  bool held_ = false;
};
