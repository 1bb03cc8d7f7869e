#pragma once
// A check box's handler follows its state, however the state changes.
//
// A box changes by a mouse click, the space bar, an assistive tool's Toggle
// or Press, or the program; only `toggled` is raised for every one of them
// (`clicked` misses a Toggle and the program's own changes), so a page that
// listened for clicks left a box ticked by a screen reader unnoticed: the
// command not marked changed, the fields it enables still disabled. Every
// check box of the program is wired here, so none can miss a way again.
//
// `handler` takes the new state (bool) or nothing, and runs after every
// change of the box's state, the program's own included: a handler that must
// not act while the page is being filled keeps its own guard. The connection
// lives as long as `context`.

#include <QAbstractButton>
#include <QObject>

#include <utility>

template <class Handler>
QMetaObject::Connection FollowCheck(QAbstractButton *box, const QObject *context, Handler &&handler) {
  return QObject::connect(box, &QAbstractButton::toggled, context, std::forward<Handler>(handler));
}
