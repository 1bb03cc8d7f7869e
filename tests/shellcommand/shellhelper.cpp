// A program for the Shell command's tests: shellhelper <file> <seconds> [args...]
// writes each further argument to <file>, one a line, then a line "fds:"
// with every descriptor it holds beyond the standard three, runs for the
// given seconds and ends by adding the line "end".
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char **argv) {
  if (argc < 3)
    return 2;
  std::string fds;
  if (DIR *dir = opendir("/proc/self/fd")) {
    const int own = dirfd(dir);
    while (const dirent *entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..")
        continue;
      const int fd = std::atoi(name.c_str());
      if (fd > 2 && fd != own)
        fds += ' ' + name;
    }
    closedir(dir);
  }
  {
    std::ofstream out(argv[1], std::ios::app);
    for (int i = 3; i < argc; ++i)
      out << argv[i] << '\n';
    out << "fds:" << fds << '\n';
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(std::atof(argv[2]) * 1000)));
  std::ofstream(argv[1], std::ios::app) << "end\n";
  return 0;
}
