#pragma once
// Host windows keep the size they had when they were hooked: they can be
// neither enlarged nor shrunk by dragging their border, unless maximised.

class QWidget;

namespace windowhooks {

// Fixes the window at its present size until UnhookForm; maximising it
// lifts the limit while it stays maximised.
void HookForm(QWidget *window);
void UnhookForm(QWidget *window);

} // namespace windowhooks
