// The built program started as an operator would start it: off screen, in a program folder
// of its own, closed by its test-only timer through the normal close.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace program_test {

struct run_result {
  int exit_code = -1;
  std::string output;
};

// The program started as an operator would start it, in the given program folder. Every
// run has a runtime folder of its own: another copy of the program that runs for the same
// user (an operator's, another test's) holds its instance slot and the port hand-over
// there, and would make this one take the "another program has control" path.
class program_process {
 public:
  program_process(const std::string& home, const std::string& extra_env, const std::string& args) {
    // The shell names its process first and then becomes the program (env execs it too).
    const std::string command = "echo $$; exec env -u VODUDODUZ_HOME VODUDODUZ_HOME='" + home + "' XDG_RUNTIME_DIR='" +
                                runtime_.path() + "' QT_QPA_PLATFORM=offscreen VODUDODUZ_TEST_QUIT_MS=1200 " +
                                extra_env + " '" + VODUDODUZ_BINARY + "' " + args + " 2>&1";
    pipe_ = popen(command.c_str(), "r");
    char buf[32];
    if (pipe_ && fgets(buf, sizeof(buf), pipe_)) pid_ = pid_t(std::atol(buf));
  }
  ~program_process() {
    if (pipe_) pclose(pipe_);
  }
  // Reads the program's output until a line that starts with `head` has come (true), or
  // until the program ended without one. The lines read are kept for finish().
  bool wait_for_line(const std::string& head) {
    char buf[512];
    while (pipe_ && fgets(buf, sizeof(buf), pipe_)) {
      early_ += buf;
      if (std::string(buf).rfind(head, 0) == 0) return true;
    }
    return false;
  }
  // Closes the program as a close signal does (the normal close, its closing lines
  // printed) before its own quit time.
  bool close() { return pid_ > 0 && ::kill(pid_, SIGTERM) == 0; }
  // Waits for the program to end: its output and exit code.
  run_result finish() {
    run_result r;
    if (!pipe_) return r;
    r.output = early_;
    char buf[512];
    while (fgets(buf, sizeof(buf), pipe_)) r.output += buf;
    const int status = pclose(pipe_);
    pipe_ = nullptr;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

 private:
  testsupport::temp_folder runtime_;
  FILE* pipe_ = nullptr;
  pid_t pid_ = 0;  // the program's; it stays unreaped until finish()
  std::string early_;
};

inline run_result run_program(const std::string& home, const std::string& extra_env, const std::string& args) {
  return program_process(home, extra_env, args).finish();
}

// Everything the run's events logs hold.
inline std::string events_of(const std::string& home) {
  std::string all;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(home + "/events", ec))
    all += testsupport::read_file(e.path().string());
  return all;
}

}  // namespace program_test
