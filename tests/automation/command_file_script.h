// The command file of the running program (off screen) against devsim, as a script uses
// it: the line written whole and renamed into place, the answer read back.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "program/program_process.h"
#include "support/devsim_process.h"
#include "support/temp_folder.h"

namespace command_file_support {

using namespace std::chrono_literals;

// The program folder of one run, with the script's side of the protocol.
class script {
 public:
  explicit script(const std::string& home) : home_(home) {}
  std::string file(const std::string& name) const { return home_ + "/" + name; }
  std::string command_path() const { return file("_kv_cmd.txt"); }
  std::string result_path() const { return file("_kv_cmd_result.txt"); }

  // Writes the command file as a script should: whole, then renamed into place.
  void put(const std::string& content, mode_t mode = 0644) const {
    const std::string tmp = file("_kv_cmd.tmp");
    FILE* f = std::fopen(tmp.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    ::chmod(tmp.c_str(), mode);
    std::filesystem::rename(tmp, command_path());
  }
  // The answer's lines once the result file is there again; empty after the time-out.
  std::vector<std::string> wait_answer(std::chrono::milliseconds timeout = 4000ms) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      const auto lines = testsupport::read_crlf_lines(result_path());
      if (!lines.empty()) return lines;
      std::this_thread::sleep_for(50ms);
    }
    return {};
  }
  // A command whose answer waits for the device queue (a port scan behind a fresh device
  // read) may take longer on a busy machine: such steps pass a longer time-out.
  std::vector<std::string> ask(const std::string& line, std::chrono::milliseconds timeout = 4000ms) const {
    std::filesystem::remove(result_path());
    put(line + "\r\n");
    return wait_answer(timeout);
  }
  // The answer text behind "yyyy.Mmm.dd hh:nn:ss  ".
  static std::string text(const std::vector<std::string>& lines) {
    return lines.empty() || lines[0].size() < 22 ? std::string() : lines[0].substr(22);
  }
  bool command_file_there() const {
    struct stat st {};
    return ::lstat(command_path().c_str(), &st) == 0;
  }

 private:
  std::string home_;
};

// The program until its test timer closes it, against devsim started with sim_args.
struct program_run {
  // settings: lines of global_params.ini written before the program starts.
  program_run(const QStringList& sim_args, int quit_ms, const std::string& settings = {})
      : settings_written(write_settings(home, settings)),
        sim(sim_args),
        process(home.path(), "VODUDODUZ_TEST_QUIT_MS=" + std::to_string(quit_ms), "'" + sim.pty() + "'"),
        io(home.path()) {}
  // Waits until the program answers at all (its start-up has finished).
  bool started() {
    for (int i = 0; i < 4; ++i)
      if (!io.ask("help").empty()) return true;
    return false;
  }
  // Closes the program as the desktop's close signal would, once the steps are done (its test
  // timer only guards against a hang), and waits for its end.
  program_test::run_result close() {
    terminate_program_of(home);
    return process.finish();
  }
  static bool contains_line(const std::string& text, const std::string& line) {
    return ("\n" + text + "\n").find("\n" + line + "\n") != std::string::npos;
  }
  // Sends the desktop's close signal to the program started with this home folder (found by
  // its environment, since the test's process handle may be a wrapper).
  static void terminate_program_of(const testsupport::temp_folder& home) {
    std::error_code ec;
    const std::string marker = "VODUDODUZ_HOME=" + home.path();
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string pid = e.path().filename().string();
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string exe = std::filesystem::read_symlink(e.path() / "exe", ec).string();
      if (ec || exe != VODUDODUZ_BINARY) continue;
      std::string environ = testsupport::read_file(e.path().string() + "/environ");
      std::replace(environ.begin(), environ.end(), '\0', '\n');
      if (contains_line(environ, marker)) ::kill(std::stoi(pid), SIGTERM);
    }
  }
  std::string journal() const { return testsupport::read_file(io.file("_kv_events.txt")); }

  static bool write_settings(const testsupport::temp_folder& home, const std::string& lines) {
    if (lines.empty()) return true;
    FILE* f = std::fopen(home.file("global_params.ini").c_str(), "w");
    if (!f) return false;
    std::fputs(lines.c_str(), f);
    std::fclose(f);
    return true;
  }

  testsupport::temp_folder home;
  bool settings_written;
  testsupport::devsim_process sim;
  program_test::program_process process;
  script io;
};

inline const std::regex kStamp(R"(^\d{4}\.(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\.\d\d \d\d:\d\d:\d\d  )");

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace command_file_support
