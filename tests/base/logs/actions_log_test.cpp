/*
 * Calls the action logging functions under a clock set by the test and compares the resulting CSV
 * files byte for byte. The logger is one shared object that outlives each test, so the fixture
 * opens it afresh, lends it a clock and takes that clock back afterwards. A file is named by the
 * minute of its first row, and tests find their rows by using different minutes. The app-closing
 * flag is shared state too, and is reset on both sides of a test.
 */
#include "base/logs/actions_log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDate>
#include <string>

#include "base/state/global_state.h"
#include "base/util/data_folders.h"
#include "support/temp_folder.h"

namespace {

// Gives days since 30 December 1899 with the time of day as the fraction: 5 March 2024 14:07:09 is
// day 45356 plus 50829 / 86400.
double at(int y, int mo, int d, int h, int mi, int s) {
  return double(QDate(1899, 12, 30).daysTo(QDate(y, mo, d))) + ((h * 60 + mi) * 60 + s) / 86400.0;
}

class actions_log : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::set_app_closing(false);
    vz::actions_log_init();
    // The lambda reads the member at each call, so a test moves the logger's clock just by
    // assigning now.
    vz::actions_logger().now = [this] { return now; };
  }
  void TearDown() override {
    vz::actions_logger().close();
    // The clock lambda points into this fixture, which is about to be destroyed, so it must not
    // stay in the shared logger.
    vz::actions_logger().now = nullptr;
    vz::set_app_closing(false);
  }
  std::string file(const std::string& stamp) {
    return testsupport::read_file(vz::actions_folder() + "actions_" + stamp + ".csv");
  }
  double now = at(2024, 3, 5, 14, 7, 9);
};

}  // namespace

TEST_F(actions_log, rows_as_written) {
  now = at(2024, 3, 5, 14, 7, 9);
  EXPECT_TRUE(vz::log_action_device_reset(12));
  // The name is trimmed before it is quoted, so the row shows "Gain" without the blanks.
  EXPECT_TRUE(vz::log_param_changed(12, "  Gain ", "5", "6"));
  EXPECT_FALSE(vz::log_param_changed(12, "Gain", "5", "5"));  // unchanged: nothing
  EXPECT_TRUE(vz::log_action_load_map("C:/maps/hall.map"));
  EXPECT_TRUE(vz::log_action_submap_freeze(3, true));
  EXPECT_TRUE(vz::log_action_add_to_submap(40, 3));
  EXPECT_EQ(file("2024_03_05__1407"),
            "05.03.2024 14:07:09, user, 9, 12, device reset, \r\n"
            "05.03.2024 14:07:09, user, 1, 12, \"Gain\", 5, 6\r\n"
            "05.03.2024 14:07:09, user, 8, 0, load map, C:/maps/hall.map\r\n"
            "05.03.2024 14:07:09, user, 3, 3, submap freeze, 1\r\n"
            "05.03.2024 14:07:09, user, 16, 40, add to submap, 3\r\n");
}

TEST_F(actions_log, a_restart_within_the_same_minute_keeps_the_earlier_rows) {
  now = at(2024, 4, 1, 9, 30, 5);
  EXPECT_TRUE(vz::log_action_map_freeze(true));
  vz::actions_logger().close();  // the program ends
  // The test's clock stays in place across this call, as the 09:30:40 stamp of the next row shows.
  // Both rows fall in minute 0930 and so share a file name, which means that reopening has to
  // append.
  vz::actions_log_init();        // and starts again in the same minute
  now = at(2024, 4, 1, 9, 30, 40);
  EXPECT_TRUE(vz::log_action_map_mirror(false));
  EXPECT_EQ(file("2024_04_01__0930"),
            "01.04.2024 09:30:05, user, 2, 0, map freeze, 1\r\n"
            "01.04.2024 09:30:40, user, 4, 0, map mirror, 0\r\n");
}

TEST_F(actions_log, suspension_keeps_out_parameter_rows_only) {
  now = at(2024, 4, 2, 10, 0, 1);
  {
    // Suspension lasts as long as this object lives; the closing brace ends it.
    vz::actions_log_suspension quiet;
    EXPECT_TRUE(vz::actions_log_is_suspended());
    EXPECT_FALSE(vz::log_param_changed(7, "Gain", "1", "2"));
    EXPECT_TRUE(vz::log_action_device_sleep(7));
  }
  EXPECT_FALSE(vz::actions_log_is_suspended());
  EXPECT_EQ(file("2024_04_02__1000"), "02.04.2024 10:00:01, user, 10, 7, device sleep, \r\n");
}

TEST_F(actions_log, a_new_day_starts_a_new_file_named_by_its_first_row) {
  now = at(2024, 4, 3, 23, 59, 58);
  EXPECT_TRUE(vz::log_action_device_wake(5));
  now = at(2024, 4, 4, 0, 0, 0);  // exactly midnight: the time is left out of the row
  EXPECT_TRUE(vz::log_action_device_wake(6));
  // The day has not changed since the midnight row, so this row joins the 0000 file although its
  // own minute is 0001.
  now = at(2024, 4, 4, 0, 1, 0);
  EXPECT_TRUE(vz::log_action_device_wake(7));
  EXPECT_EQ(file("2024_04_03__2359"), "03.04.2024 23:59:58, user, 11, 5, device wake, \r\n");
  EXPECT_EQ(file("2024_04_04__0000"),
            "04.04.2024, user, 11, 6, device wake, \r\n"
            "04.04.2024 00:01:00, user, 11, 7, device wake, \r\n");
}

TEST_F(actions_log, secret_values_never_reach_the_file) {
  now = at(2024, 4, 5, 8, 0, 0);
  EXPECT_TRUE(vz::log_param_changed(21, "Wi-Fi network password", "old-secret", "n3w-s3cret", true));
  // Old and new are compared by their real values before masking; once masked, a real change would
  // look like no change.
  EXPECT_FALSE(vz::log_param_changed(21, "Wi-Fi network password", "same", "same", true));
  const std::string text = file("2024_04_05__0800");
  // The mask has eight characters while both values have ten, so the row does not give away their
  // length either.
  EXPECT_EQ(text, "05.04.2024 08:00:00, user, 1, 21, \"Wi-Fi network password\", ********, ********\r\n");
  EXPECT_EQ(text.find("secret"), std::string::npos);
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
}

TEST_F(actions_log, nothing_is_written_while_closing_or_when_the_folder_is_unwritable) {
  now = at(2024, 4, 6, 8, 0, 0);
  vz::set_app_closing(true);
  EXPECT_FALSE(vz::log_action_erase_map());
  EXPECT_EQ(file("2024_04_06__0800"), "");
  vz::set_app_closing(false);

  // A failed open leaves no file open, and the next row tries again.
  vz::actions_logger().close();
  const std::string name = vz::actions_folder() + "actions_2024_04_06__0800.csv";
  // The directory takes the very name the log would open, which makes the open fail without
  // depending on access rights.
  ASSERT_EQ(mkdir(name.c_str(), 0700), 0);  // a folder where the file should be
  EXPECT_FALSE(vz::log_action_erase_map());
  EXPECT_FALSE(vz::actions_logger().is_open);
  // The name must be free again before the retry, and rmdir removes only an empty directory.
  ASSERT_EQ(rmdir(name.c_str()), 0);
  EXPECT_TRUE(vz::log_action_erase_map());
  EXPECT_EQ(file("2024_04_06__0800"), "06.04.2024 08:00:00, user, 7, 0, erase map, 0\r\n");
}
