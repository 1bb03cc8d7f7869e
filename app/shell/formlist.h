#pragma once
// The windows open inside the main window, each under a running number that
// is its key everywhere: in the window's "Tag" property, in its Window-menu
// entry, and when it unregisters itself on closing. The list also keeps the
// order in which the windows were last in front, so that the one the user
// had in front before a window closes comes back when it does.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

struct LoadedForm {
  QString Key;
  QPointer<QWidget> Form;
};

class FormList final : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  // Registers a window under sKey. A key already present is not added a
  // second time, but the new record is returned all the same.
  LoadedForm Add(QWidget *form, const QString &sKey);
  // By key, or by position (1 = oldest); nothing when there is none.
  std::optional<LoadedForm> Item(const QString &key) const;
  std::optional<LoadedForm> Item(int position) const;
  int Count() const { return static_cast<int>(forms_.size()); }
  // Takes the entry out (when present) and raises Unload in any case.
  void Remove(const QString &key);
  // The window registered under key came to the front.
  void Activated(const QString &key);
  // The window most recently in front (a window counts from its
  // registration on) for which accept is true; nothing when there is none.
  std::optional<LoadedForm> MostRecent(const std::function<bool(const LoadedForm &)> &accept = {}) const;
  // The next key: the counter only grows, so keys are never reused. It is a
  // 64-bit count, so a long session never runs out of keys.
  qint64 NextKey() { return ++counter_; }

  auto begin() const { return forms_.begin(); }
  auto end() const { return forms_.end(); }

signals:
  void Unload();

private:
  std::vector<LoadedForm> forms_;
  // The keys, the window last in front at the end.
  std::vector<QString> recent_;
  qint64 counter_ = 0;
};

// The key of a window registered in the list, from its "Tag" property.
QString FormTag(const QWidget *form);
void SetFormTag(QWidget *form, const QString &key);
