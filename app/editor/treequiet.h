#pragma once
// While one is alive, changes the program makes to the editor's tree raise
// none of its event handlers.

class Quiet {
public:
  explicit Quiet(int &counter) : counter_(counter) { ++counter_; }
  ~Quiet() { --counter_; }
  Quiet(const Quiet &) = delete;
  Quiet &operator=(const Quiet &) = delete;

private:
  int &counter_;
};
