// The crash log: an exception that escapes a command handler reaches the application's event
// dispatch, one entry is written with the class, the message and where it was raised, and the
// program goes on answering; at most 200 entries a run.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QTimer>

#include <chrono>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <thread>

#include "app/shell/application.h"
#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_file_unit.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_families.h"
#include "automation/crash/crash_log.h"
#include "base/state/global_state.h"
#include "base/util/program_folder.h"
#include "support/temp_folder.h"

namespace vz {
namespace {

using namespace std::chrono_literals;

// The program's own application object, made once for this test program.
tvodudoduz_application* program_app() {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "automation_tests";
  static char* argv[] = {name, nullptr};
  static tvodudoduz_application* app = [] {
    auto* existing = QCoreApplication::instance();
    return existing ? dynamic_cast<tvodudoduz_application*>(existing) : new tvodudoduz_application(argc, argv);
  }();
  return app;
}

std::string crash_path() { return program_file("_crash_log.txt"); }

struct thrown_kind {
  const char* what;
  std::function<void()> raise;
  const char* first_line_end;  // what the "===" line ends in
};

// Where the test's throws are raised: the crash entry's raise address must point here.
[[gnu::noinline]] void raise_from_here(const thrown_kind& kind) { kind.raise(); }

class crash_log : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(program_app(), nullptr) << "another application object was made first";
    install_crash_hook();
    add_command_families(command_handlers());
    crash_log_reset_count();
    std::filesystem::remove(crash_path());
    set_app_running(true);
    command_probe_start();
  }
  void TearDown() override {
    command_probe_stop();
    set_app_running(false);
    command_handlers().clear();
    add_command_families(command_handlers());
    std::filesystem::remove(command_file_path());
  }
  // Writes the command and runs one tick from the event loop once the probe has seen it.
  static void run_command_through_the_loop(const std::string& line) {
    FILE* f = std::fopen(command_file_path().c_str(), "wb");
    std::fputs((line + "\r\n").c_str(), f);
    std::fclose(f);
    for (int i = 0; i < 100 && !command_file_seen(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(command_file_seen());
    bool ticked = false;
    QTimer::singleShot(0, [&ticked] {
      ticked = true;
      command_file_tick();
    });
    for (int i = 0; i < 50 && !ticked; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(ticked);
  }
};

TEST_F(crash_log, a_throwing_handler_leaves_one_entry_and_the_next_command_is_answered) {
  struct custom_fault {};
  const thrown_kind kinds[] = {
      {"std::runtime_error", [] { throw std::runtime_error("boom in the handler"); }, "std::runtime_error: boom in the handler"},
      {"empty message", [] { throw std::out_of_range(""); }, "std::out_of_range: "},
      {"no std::exception", [] { throw 7; }, "int: "},
      {"a class of its own", [] { throw custom_fault{}; }, "custom_fault: "},
  };
  const std::regex head(R"(^=== \d{4}-\d\d-\d\d \d\d:\d\d:\d\d  (.*)$)");
  const std::regex address(R"(^  \$[0-9A-F]{12}$)");
  for (const thrown_kind& kind : kinds) {
    std::filesystem::remove(crash_path());
    command_handlers().set_handler("heartbeat", [&kind](const std::string&) { raise_from_here(kind); });
    run_command_through_the_loop("heartbeat");
    EXPECT_FALSE(std::filesystem::exists(command_file_path())) << kind.what << ": the command would run again";

    const auto lines = testsupport::read_crlf_lines(crash_path());
    ASSERT_GE(lines.size(), 4u) << kind.what;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, head)) << lines[0];
    EXPECT_NE(m[1].str().find(kind.first_line_end), std::string::npos) << lines[0];
    EXPECT_EQ(m[1].str().substr(m[1].str().size() - std::string(kind.first_line_end).size()), kind.first_line_end);
    for (size_t i = 1; i + 1 < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], address)) << lines[i];
    EXPECT_EQ(lines.back(), "---");
    // The raise address lies in this test's own code, not in the event dispatch.
    Dl_info info{};
    const uintptr_t raised = std::stoull(lines[1].substr(3), nullptr, 16);
    ASSERT_NE(dladdr(reinterpret_cast<void*>(raised), &info), 0);
    EXPECT_NE(std::string(info.dli_fname).find("automation_tests"), std::string::npos) << info.dli_fname;

    // The loop goes on: the next command is answered.
    std::filesystem::remove(result_file_path());
    run_command_through_the_loop("help");
    const auto answer = testsupport::read_crlf_lines(result_file_path());
    ASSERT_FALSE(answer.empty()) << kind.what;
    EXPECT_EQ(answer[0].substr(22, 18), "commands: status |");
  }
  EXPECT_EQ(crash_entries_written(), 4);
}

TEST_F(crash_log, the_two_hundred_and_first_entry_of_a_run_is_not_written) {
  crash_frames where;
  where.raised_at = 0x7F12AB34CD56;
  where.frames = {0x55AA00001234};
  for (int i = 0; i < kCrashEntriesPerRun + 1; ++i) crash_log_write("std::logic_error", "entry " + std::to_string(i), where);
  const std::string all = testsupport::read_file(crash_path());
  size_t entries = 0;
  for (size_t p = all.find("=== "); p != std::string::npos; p = all.find("=== ", p + 1)) ++entries;
  EXPECT_EQ(entries, size_t(kCrashEntriesPerRun));
  EXPECT_NE(all.find("std::logic_error: entry 199\r\n  $7F12AB34CD56\r\n  $55AA00001234\r\n---\r\n"), std::string::npos);
  EXPECT_EQ(all.find("entry 200"), std::string::npos);
  // A new run writes again, after what the earlier runs left.
  crash_log_reset_count();
  crash_log_write("std::logic_error", "next run", {});
  EXPECT_EQ(all.size(), testsupport::read_file(crash_path()).find("=== ", all.size()));
  EXPECT_NE(testsupport::read_file(crash_path()).find("next run\r\n  $000000000000\r\n---\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vz
