#include "app/shell/startup.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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
  auto& l = vz::start_links();
  const vz::startup_links saved = l;
  auto step = [&](const char* name) {
    return [&steps, name] { steps.push_back(std::string(name) + (vz::app_closing() ? " closing" : "")); };
  };
  l.release_ports = step("ports");
  l.close_test_benches = step("benches");
  l.debug_regs_log_close = step("debug log");
  l.stream_logs_close = step("stream logs");
  l.floors_exist = [] { return true; };
  l.floors_store = step("floors");
  l.network_settings_store = step("network");
  std::error_code ec;
  std::filesystem::remove(vz::global_params_path(), ec);

  vz::main_close();
  EXPECT_EQ(steps, (std::vector<std::string>{"ports", "benches", "debug log closing", "stream logs closing",
                                             "floors closing", "network closing"}));
  EXPECT_TRUE(std::filesystem::exists(vz::global_params_path()));
  const std::string events = testsupport::read_file(vz::events_file_name(vz::now_local_days()));
  EXPECT_NE(events.rfind("vodudoduz closed"), std::string::npos);
  l = saved;
  vz::set_app_closing(false);
}

TEST(startup, a_settings_file_that_cannot_be_written_is_logged_not_thrown) {
  vz::set_global_params_defaults();
  const std::string path = vz::global_params_path();
  std::error_code ec;
  std::filesystem::remove(path, ec);
  std::filesystem::create_directory(path);  // the file's place is taken: the write must fail
  EXPECT_FALSE(vz::write_settings_file());
  std::filesystem::remove_all(path, ec);
  const std::string events = testsupport::read_file(vz::events_file_name(vz::now_local_days()));
  EXPECT_NE(events.find("SETTINGS,write failed: "), std::string::npos);
  EXPECT_TRUE(vz::write_settings_file());
}
