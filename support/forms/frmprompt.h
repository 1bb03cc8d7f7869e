#pragma once
// The operator prompt of the tip commands: a small white window without a
// title bar that stays above every other window while the operator swaps the
// tip magazine and closes the door and safety shield.
//
// The window cannot be closed by the operator (a close request from the
// window itself is refused); only the program unloads it.
//
// The run cannot go on until the operator answers, so the prompt takes the
// keyboard when it asks: Continue has the focus (Enter or Space answers),
// and a screen reader hears the window as an alert, named after the command
// with its message. When the prompt goes the keyboard goes back to where it
// was before (the run window's messages, where a stray Enter stops nothing).
// Escape asks the run's Stop question, as the run window's Stop does, so a
// user without a mouse need not let the instrument go on to stop the run:
// OK there comes back to the prompt, Cancel aborts the run.
//
// In manual mode the command waits, with window events going on, until the
// operator clicks Continue; in automatic mode the button is hidden and the
// command goes on at once, asking the sensors instead.
//
// The prompt belongs to the run that showed it: once that run is over
// (aborted with Stop, ended by a fault of the line, or its program going)
// the wait ends and the window goes, whether or not the command comes back
// for it. A prompt left standing would sit above every window with a
// Continue button that nothing listens to any more.

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

// The caption of the Continue button, with its access key.
QString ContinueCaption();

// The two layouts: collecting tips (room for the tip type in the message)
// and ejecting them.
enum class PromptLayout { Collect, Eject };

class frmPrompt final : public QWidget {
public:
  frmPrompt(PromptLayout layout, qint32 helpContextId);

  // True once the operator has clicked Continue; the window stays open.
  bool ContinuePressed = false;

  QLabel *Message() const { return message_; }
  QPushButton *ContinueButton() const { return continue_; }
  qint32 HelpContextID() const { return helpContextId_; }

  // Lets the next close request through (the program unloading the window).
  void AllowClose() { closing_ = true; }

  // What Escape does: the run's Stop (nothing without one).
  void setStop(std::function<void()> stop) { stop_ = std::move(stop); }

  // Shows the window in front of the others with the keyboard on Continue
  // (when it is shown) and tells a screen reader that it asks.
  void Ask();
  // Gives the keyboard back to where it was before the window took it.
  void GiveKeyboardBack();

protected:
  void closeEvent(QCloseEvent *event) override;
  // Enter answers as Continue does, wherever the focus is in the window.
  void keyPressEvent(QKeyEvent *event) override;

private:
  QLabel *message_ = nullptr;
  QPushButton *continue_ = nullptr;
  qint32 helpContextId_ = 0;
  bool closing_ = false;
  std::function<void()> stop_;
  // Where the keyboard was when the window took it.
  QPointer<QWidget> before_;
};

// What a tip command does with its prompt during a run; tests drive the
// commands' logic with a recording stand-in.
class OperatorPrompt {
public:
  virtual ~OperatorPrompt() = default;
  // Loads the window when it is not loaded, sets the message when one is
  // given, shows the Continue button only in manual mode and shows the window
  // without making it modal. In manual mode it then waits until Continue is
  // clicked or the run is over; there is no time-out. False when the run is
  // over: the operator step is abandoned and the command has done with the
  // prompt.
  virtual bool Show(const std::optional<QString> &message, bool manual) = 0;
  // Unloads the window (nothing when it is not loaded).
  virtual void Unload() = 0;
};

// The prompt window of one command form, loaded on first use.
class PromptWindow final : public OperatorPrompt {
public:
  PromptWindow(PromptLayout layout, qint32 helpContextId);
  ~PromptWindow() override;

  // True once the run the prompt serves is over. Without it the prompt
  // knows of no run and only Continue ends a wait.
  using RunOver = std::function<bool()>;
  void setRunOver(RunOver runOver) { runOver_ = std::move(runOver); }
  // The name the window reads as (the command's title), asked when it shows.
  using Title = std::function<QString()>;
  void setTitle(Title title) { title_ = std::move(title); }
  // The run's Stop, which Escape at the prompt asks for.
  using Stop = std::function<void()>;
  void setStop(Stop stop);

  bool Show(const std::optional<QString> &message, bool manual) override;
  void Unload() override;

  // The loaded window, or nullptr.
  frmPrompt *Window() const { return window_.get(); }

private:
  bool RunIsOver() const { return runOver_ && runOver_(); }

  PromptLayout layout_;
  qint32 helpContextId_;
  std::unique_ptr<frmPrompt> window_;
  RunOver runOver_;
  Title title_;
  Stop stop_;
  // Looks after a loaded window between the command's passes, when no wait
  // of its own is running: a run that ends there takes the window with it.
  QTimer watch_;
};
