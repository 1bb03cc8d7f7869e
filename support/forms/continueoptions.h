#pragma once
// The "Continue" choice of the tip commands' pages: wait for the operator
// (optManual) or go on when the sensors confirm (optAutomatic), each option
// button as wide as its circle with its text as a label beside it. The
// choice is offered only for a microtiter module.

#include <functional>

class QLabel;
class QRadioButton;
class QWidget;

struct ContinueOptions {
  QLabel *Heading = nullptr; // lblField 3
  QRadioButton *Manual = nullptr;
  QLabel *ManualText = nullptr; // lblField 5
  QRadioButton *Automatic = nullptr;
  QLabel *AutomaticText = nullptr; // lblField 6

  // Makes the controls under `frame`, the heading and first option at `top`
  // twips; `changed` runs after either option is clicked by the user.
  static ContinueOptions Build(QWidget *frame, int top, const std::function<void()> &changed);

  // Enables or greys the choice (EnableContinueControls).
  void Enable(bool enabled) const;
  // Sets the two buttons as stored, each on its own.
  void Set(bool manual, bool automatic) const;
};
