#include "app/shell/startup.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/shell_stand_ins.h"
#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "base/settings/settings_writer.h"
#include "base/util/date_time.h"
#include "support/comma_locale.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

TEST(startup, number_format_keeps_the_point_under_a_comma_locale) {
  testsupport::temp_folder locales;
  const auto comma = testsupport::find_comma_locale(locales);
  if (!comma || !testsupport::use_numeric_locale(*comma)) GTEST_SKIP() << "no locale with a decimal comma";
  // Qt formats numbers by its own default locale, apart from the C library's, so both are set to a
  // comma and both are checked afterwards.
  QLocale::setDefault(QLocale(QLocale::German));
  char before[16];
  std::snprintf(before, sizeof(before), "%.1f", 1.5);
  vz::fix_number_format();
  char after[16];
  std::snprintf(after, sizeof(after), "%.1f", 1.5);
  EXPECT_STREQ(before, "1,5");  // the locale really writes a comma
  EXPECT_STREQ(after, "1.5");
  EXPECT_EQ(QLocale().toString(1.5), "1.5");
  EXPECT_EQ(QLocale().toDouble("2.25"), 2.25);
}

TEST(startup, close_runs_its_steps_in_order_and_leaves_the_settings_written) {
  testsupport::qt_app();
  vz::set_global_params_defaults();
  vz::set_app_closing(false);
  std::vector<std::string> steps;
  // Each step also records whether the closing flag was already up. The expected list therefore
  // fixes the moment it is raised: after the ports and benches, before the debug log.
  auto step = [&steps](const char* name) {
    steps.push_back(std::string(name) + (vz::app_closing() ? " closing" : ""));
  };
  // Each part's close steps, written down in the order they run.
  struct shell_steps : vz::startup_shell_stand_in {
    // A local struct can't use the test's local variables, so the recorder is handed in through
    // this member.
    std::function<void(const char*)> note;
    void release_ports() override { note("ports"); }
  } shell;
  struct side_window_steps : vz::startup_side_window_stand_in {
    std::function<void(const char*)> note;
    void close_test_benches() override { note("benches"); }
  } side_windows;
  struct live_steps : vz::startup_live_stand_in {
    std::function<void(const char*)> note;
    void debug_regs_log_close() override { note("debug log"); }
    void stream_logs_close() override { note("stream logs"); }
    void network_settings_store() override { note("network"); }
  } live;
  struct map_steps : vz::startup_map_stand_in {
    std::function<void(const char*)> note;
    // Answers that there are floors, to go with the floors step in the expected list.
    bool floors_exist() override { return true; }
    void floors_store() override { note("floors"); }
  } map;
  shell.note = side_windows.note = live.note = map.note = step;
  auto& l = vz::start_links();
  // The links are shared and will point to locals of this test, so the old set is kept and
  // restored at the end.
  const vz::startup_links saved = l;
  l.shell = &shell;
  l.side_windows = &side_windows;
  l.live = &live;
  l.map = &map;
  std::error_code ec;
  // Removed beforehand, so a file found after the close was written by the close and not left by
  // an earlier test.
  std::filesystem::remove(vz::global_params_path(), ec);

  vz::main_close();
  EXPECT_EQ(steps, (std::vector<std::string>{"ports", "benches", "debug log closing", "stream logs closing",
                                             "floors closing", "network closing"}));
  EXPECT_TRUE(std::filesystem::exists(vz::global_params_path()));
  const std::string events = testsupport::read_file(vz::events_file_name(vz::now_local_days()));
  EXPECT_NE(events.rfind("vodudoduz closed"), std::string::npos);
  l = saved;
  // The close raised this flag; later tests must not start in a closing application.
  vz::set_app_closing(false);
}

TEST(startup, a_settings_file_that_cannot_be_written_is_logged_not_thrown) {
  vz::set_global_params_defaults();
  const std::string path = vz::global_params_path();
  std::error_code ec;
  std::filesystem::remove(path, ec);
  // A directory under the file's name blocks the write even for a privileged user, whom read-only
  // permissions would not stop.
  std::filesystem::create_directory(path);  // the file's place is taken: the write must fail
  EXPECT_FALSE(vz::write_settings_file());
  std::filesystem::remove_all(path, ec);
  const std::string events = testsupport::read_file(vz::events_file_name(vz::now_local_days()));
  EXPECT_NE(events.find("SETTINGS,write failed: "), std::string::npos);
  // With the directory gone the same call succeeds, so one failure does not block later writes.
  EXPECT_TRUE(vz::write_settings_file());
}
