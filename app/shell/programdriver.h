#pragma once
// The instrument driver the program works with. Start-up makes it once the
// main window stands; the main window lets it go when it closes, after the
// command templates the driver made. One object holds it for the whole
// program and hands it to the main window and the other parts, so none of
// them keeps a copy of its own.

#include <memory>

class ICmds;

class ProgramDriver final {
public:
  // Null before start-up made it, when none could be made, and after exit.
  const std::shared_ptr<ICmds> &Cmds() const { return cmds_; }
  void Set(std::shared_ptr<ICmds> cmds) { cmds_ = std::move(cmds); }

private:
  std::shared_ptr<ICmds> cmds_;
};
