/*
 * Checks trobot_config_file, a list of typed keys and comments kept as a text file in the config
 * folder. A test declares the items with add_item, whose order is the order of the lines, then
 * gives values through set_value or read_file and looks at them with get_value, items() or
 * file_text(). Input that cannot be used leaves the item as it was; read_file reports trouble in
 * its result, while write_file raises std::system_error. The tests share one config folder on
 * disk, so those that write there use file names of their own.
 */
#include "robots/config/robot_config_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "base/util/data_folders.h"
#include "support/temp_folder.h"

namespace vz {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the \r\n given by the tests untranslated, and trunc drops what an earlier
// table row left in the same file.
void put_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Joined without a separator, so this relies on config_folder() ending in one.
std::string config_path(const std::string& name) { return config_folder() + name; }

// The shape a model file takes: blank and comment lines between typed keys.
trobot_config_file sample_file(const std::string& name) {
  // Items start without a value, so a key that a test neither sets nor reads is written as n/d. A
  // comment with an empty name becomes a blank line, any other gets "; " in front.
  trobot_config_file f(name);
  f.add_item("Robot_speed", config_float);
  f.add_item("Accel_time", config_float);
  f.add_item("", config_comment);
  f.add_item("Sound settings", config_comment);
  f.add_item("Sound_enabled", config_on_off);
  f.add_item("Sound_alarms", config_on_off);
  f.add_item("Sound_voice_volume", config_integer);
  f.add_item("Lidar01_alarm_cm", config_integer);
  return f;
}

TEST(RobotConfigFile, WritesEachKindOfItemAsItsLine) {
  trobot_config_file f = sample_file("write_lines.ini");
  f.add_item("Speed control", config_comment);
  f.add_item("Speed_control_mode", config_integer);  // never given a value
  ASSERT_TRUE(f.set_value("Robot_speed", 0.5));
  ASSERT_TRUE(f.set_value("Accel_time", 2.0));
  ASSERT_TRUE(f.set_value("Sound_enabled", true));
  ASSERT_TRUE(f.set_value("Sound_alarms", false));
  ASSERT_TRUE(f.set_value("Sound_voice_volume", int32_t(-42)));
  ASSERT_TRUE(f.set_value("Lidar01_alarm_cm", int32_t(2147483647)));

  const std::string expected =
      "Robot_speed= 0.50\r\n"
      "Accel_time= 2.00\r\n"
      "\r\n"
      "; Sound settings\r\n"
      "Sound_enabled= 1\r\n"
      "Sound_alarms= 0\r\n"
      "Sound_voice_volume= -42\r\n"
      "Lidar01_alarm_cm= 2147483647\r\n"
      "; Speed control\r\n"
      "Speed_control_mode= n/d\r\n";
  EXPECT_EQ(f.file_text(), expected);
  f.write_file();
  EXPECT_EQ(testsupport::read_file(config_path("write_lines.ini")), expected);
}

TEST(RobotConfigFile, FloatsAreWrittenWithTwoDecimalsInSinglePrecision) {
  struct row {
    double value;
    const char* text;
  };
  // 16777217 is 2^24 + 1, which a float cannot hold, so it comes out as 16777216.00: the value
  // passes through single precision before it is printed.
  const row rows[] = {
      {0.1, "0.10"}, {2, "2.00"}, {-0.5, "-0.50"}, {123.456, "123.46"}, {1e-9, "0.00"}, {16777217.0, "16777216.00"},
  };
  for (const auto& r : rows) {
    trobot_config_file f("floats.ini");
    f.add_item("K", config_float);
    ASSERT_TRUE(f.set_value("K", r.value));
    EXPECT_EQ(f.file_text(), std::string("K= ") + r.text + "\r\n") << r.value;
  }
}

// Each kind read from a file line, over an item that already holds a value: what it ends
// with and whether the line was refused.
TEST(RobotConfigFile, ReadsTypedKeysAndKeepsWhatItCannotRead) {
  struct row {
    robot_config_type type;
    const char* line;  // nullptr: the key is not in the file
    bool has_value;
    robot_config_value value;
    const char* refusal;  // "" when not refused
  };
  // One known earlier value for each kind, none of them zero or false, so a line that is refused
  // or absent shows as this value kept and not as a default.
  const robot_config_value before_on_off = true, before_float = 7.0, before_int = int32_t(7);
  // A comma is accepted as the decimal point. 1e40 is a valid double but above the largest float,
  // about 3.4e38, and 2147483648 is one more than an int32 can hold.
  const row rows[] = {
      {config_on_off, "K= 1", true, true, ""},
      {config_on_off, "K= 2", true, true, ""},  // any non-zero integer is on
      {config_on_off, "K= 0", true, false, ""},
      {config_on_off, "K= on", true, before_on_off, "not an integer"},
      {config_float, "K= 0.25", true, 0.25, ""},
      {config_float, "K= 1,5", true, 1.5, ""},
      {config_float, "K= -3", true, -3.0, ""},
      {config_float, "K= fast", true, before_float, "not a number"},
      {config_float, "K= 1e40", true, before_float, "not a number"},
      {config_float, "K= nan", true, before_float, "not a number"},
      {config_integer, "K= -7", true, int32_t(-7), ""},
      {config_integer, "k=  12 ", true, int32_t(12), ""},  // key case and blanks around the value
      {config_integer, "K= 3.5", true, before_int, "not an integer"},
      {config_integer, "K= 2147483648", true, before_int, "not an integer"},
      // A value never known is written as n/d: it reads as no value, not as a bad one.
      {config_integer, "K= n/d", true, before_int, ""},
      {config_float, "K= n/d", true, before_float, ""},
      {config_integer, "K=", true, before_int, ""},
      {config_integer, nullptr, true, before_int, ""},
      // The reader finds a key by the text before '=' as written.
      {config_integer, "K = 5", true, before_int, ""},
  };
  for (const auto& r : rows) {
    const std::string label = r.line ? r.line : "(absent)";
    // An unrelated key comes first, so K has to be searched for. For the absent case only an empty
    // line follows it.
    put_text(config_path("typed.ini"), std::string("Other= 1\r\n") + (r.line ? r.line : "") + "\r\n");
    trobot_config_file f("typed.ini");
    f.add_item("K", r.type);
    const robot_config_value before = r.type == config_on_off ? before_on_off
                                      : r.type == config_float ? before_float
                                                               : before_int;
    ASSERT_TRUE(f.set_value("K", before));

    const auto result = f.read_file();
    // A refused line does not fail the read: read stays true and the refusal is listed separately.
    EXPECT_TRUE(result.read) << label << ": " << result.reason;
    bool has = false;
    const robot_config_value got = f.get_value("K", has);
    EXPECT_EQ(has, r.has_value) << label;
    EXPECT_EQ(got, r.value) << label;
    // An empty refusal text starts with its terminating zero, which tests as false.
    if (*r.refusal) {
      ASSERT_EQ(result.refused.size(), 1u) << label;
      EXPECT_EQ(result.refused[0].key, "K");
      EXPECT_EQ(result.refused[0].reason, r.refusal) << label;
    } else {
      // The message is evaluated only when the check fails, so refused[0] is not touched while the
      // list is empty.
      EXPECT_TRUE(result.refused.empty()) << label << ": " << result.refused[0].text;
    }
  }
}

TEST(RobotConfigFile, AbsentKeysKeepTheirStateAndFirstLineOfAKeyWins) {
  put_text(config_path("partial.ini"), "robot_SPEED= 1.25\r\nSound_enabled= 0\r\nSound_enabled= 1\r\n");
  trobot_config_file f = sample_file("partial.ini");
  ASSERT_TRUE(f.set_value("Sound_voice_volume", int32_t(5)));
  const auto result = f.read_file();
  ASSERT_TRUE(result.read);
  bool has = false;
  EXPECT_EQ(f.get_value("Robot_speed", has), robot_config_value(1.25));
  EXPECT_TRUE(has);
  EXPECT_EQ(f.get_value("Sound_enabled", has), robot_config_value(false));
  EXPECT_TRUE(has);
  EXPECT_EQ(f.get_value("Sound_voice_volume", has), robot_config_value(int32_t(5)));
  EXPECT_TRUE(has);
  // Accel_time was neither set nor in the file, so only the flag is of interest and the returned
  // value is ignored.
  f.get_value("Accel_time", has);
  EXPECT_FALSE(has);
  // Unread keys still write as having no value.
  EXPECT_NE(f.file_text().find("Accel_time= n/d\r\n"), std::string::npos);
}

TEST(RobotConfigFile, WriteReadWriteGivesTheSameFile) {
  trobot_config_file first = sample_file("round_trip.ini");
  // The values have at most two decimals, so the written text loses nothing and the second object
  // can match the first.
  ASSERT_TRUE(first.set_value("Robot_speed", 0.35));
  ASSERT_TRUE(first.set_value("Accel_time", -1234.5));
  ASSERT_TRUE(first.set_value("Sound_enabled", true));
  ASSERT_TRUE(first.set_value("Sound_alarms", false));
  // The lowest int32, written as a subtraction because 2147483648 alone does not fit an int.
  ASSERT_TRUE(first.set_value("Lidar01_alarm_cm", int32_t(-2147483647 - 1)));
  // Sound_voice_volume stays without a value.
  first.write_file();
  const std::string written = testsupport::read_file(config_path("round_trip.ini"));

  trobot_config_file second = sample_file("round_trip.ini");
  const auto result = second.read_file();
  ASSERT_TRUE(result.read);
  EXPECT_TRUE(result.refused.empty());
  // Sound_voice_volume has no value on either side, as n/d reads back as none, and so it does not
  // count as a difference.
  EXPECT_FALSE(second.files_differ(first));
  second.write_file();
  EXPECT_EQ(testsupport::read_file(config_path("round_trip.ini")), written);
  // Starts as true so that the check below proves get_value cleared it.
  bool has = true;
  second.get_value("Sound_voice_volume", has);
  EXPECT_FALSE(has);
}

TEST(RobotConfigFile, SetValueFindsKeysWithoutCaseAndKeepsTheItemsKind) {
  trobot_config_file f = sample_file("set.ini");
  // An integer given to a float item is converted to the item's kind, so 3 is read back as 3.0.
  EXPECT_TRUE(f.set_value("robot_speed", int32_t(3)));
  bool has = false;
  EXPECT_EQ(f.get_value("ROBOT_SPEED", has), robot_config_value(3.0));
  EXPECT_TRUE(has);

  struct row {
    const char* key;
    robot_config_value given;
    bool taken;
    robot_config_value kept;  // what the item holds afterwards
  };
  // The rows run in order on one object, so a refused row expects what earlier rows left: 3e9 does
  // not fit, and Sound_voice_volume keeps the 1 that came from true. Accel_time is never set
  // successfully and still shows its initial int32 0.
  const row rows[] = {
      {"Sound_enabled", int32_t(5), true, true},
      {"Sound_enabled", 0.0, true, false},
      {"Sound_voice_volume", 2.5, true, int32_t(2)},  // rounded half to even
      {"Sound_voice_volume", 3.5, true, int32_t(4)},
      {"Sound_voice_volume", true, true, int32_t(1)},
      {"Sound_voice_volume", 3e9, false, int32_t(1)},  // beyond 32 bits: left alone
      {"Accel_time", std::numeric_limits<double>::infinity(), false, int32_t(0)},
      {"Accel_time", std::nan(""), false, int32_t(0)},
      {"Accel_time", 1e39, false, int32_t(0)},  // beyond single precision
      {"Sound settings", int32_t(1), false, int32_t(0)},  // a comment is no key
      {"No_such_key", int32_t(1), false, int32_t(0)},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(f.set_value(r.key, r.given), r.taken) << r.key;
    for (const auto& item : f.items()) {
      // No_such_key matches no item, so for that row only the result of set_value is checked.
      if (item.name == r.key) {
        EXPECT_EQ(item.value, r.kept) << r.key;
      }
    }
  }
  f.get_value("Accel_time", has);
  EXPECT_FALSE(has);
  EXPECT_EQ(f.get_value("No_such_key", has), robot_config_value(int32_t(0)));
  EXPECT_FALSE(has);
  // An unknown kind raises, unlike an unknown key, for which set_value just returns false.
  EXPECT_THROW(f.add_item("Bad", robot_config_type(4)), std::invalid_argument);
}

TEST(RobotConfigFile, ComparesItemsPairByPair) {
  struct side {
    const char* name;
    robot_config_type type;
    // nullopt leaves the item as add_item made it, without a value, which is not the same as
    // holding zero.
    std::optional<robot_config_value> value;
  };
  struct row {
    side a, b;
    bool differ;
  };
  // A pair can differ only when the names match apart from case, the kinds are the same and both
  // sides have a value. Floats get a small tolerance: 0.5 and 0.5000005 are 5e-7 apart and count
  // as equal, while 0.50001 is 1e-5 away and differs.
  const row rows[] = {
      {{"Robot_speed", config_float, 0.5}, {"Robot_speed", config_float, 0.5000005}, false},
      {{"Robot_speed", config_float, 0.5}, {"Robot_speed", config_float, 0.50001}, true},
      {{"Robot_speed", config_float, 0.5}, {"ROBOT_SPEED", config_float, 0.6}, true},
      {{"Robot_speed", config_float, 0.5}, {"Accel_time", config_float, 0.6}, false},
      {{"K", config_integer, int32_t(1)}, {"K", config_float, 2.0}, false},
      {{"K", config_integer, int32_t(1)}, {"K", config_integer, int32_t(2)}, true},
      {{"K", config_integer, int32_t(1)}, {"K", config_integer, int32_t(1)}, false},
      {{"K", config_integer, int32_t(1)}, {"K", config_integer, std::nullopt}, false},
      {{"K", config_on_off, true}, {"K", config_on_off, false}, true},
      {{"K", config_on_off, true}, {"K", config_on_off, true}, false},
      {{"Speed control", config_comment, std::nullopt}, {"Other", config_comment, std::nullopt}, false},
  };
  for (const auto& r : rows) {
    trobot_config_file fa("a.ini"), fb("b.ini");
    fa.add_item(r.a.name, r.a.type);
    fb.add_item(r.b.name, r.b.type);
    if (r.a.value) fa.set_value(r.a.name, *r.a.value);
    if (r.b.value) fb.set_value(r.b.name, *r.b.value);
    EXPECT_EQ(value_differs(fa.items()[0], fb.items()[0]), r.differ) << r.a.name << " / " << r.b.name;
    EXPECT_EQ(fa.files_differ(fb), r.differ) << r.a.name << " / " << r.b.name;
  }
}

TEST(RobotConfigFile, FilesDifferOnlyWithinTheShorterListAndListTheKeys) {
  trobot_config_file a = sample_file("a.ini"), b = sample_file("b.ini");
  for (auto* f : {&a, &b}) {
    f->set_value("Robot_speed", 0.5);
    f->set_value("Sound_enabled", true);
    f->set_value("Lidar01_alarm_cm", int32_t(30));
  }
  // Appended at the end so that the earlier pairs still line up. It has no partner in a, so its
  // value is not compared in either direction.
  b.add_item("Extra", config_integer);
  b.set_value("Extra", int32_t(1));
  EXPECT_FALSE(a.files_differ(b));
  EXPECT_FALSE(b.files_differ(a));
  EXPECT_TRUE(a.differing_keys(b).empty());

  b.set_value("Robot_speed", 0.75);
  b.set_value("Lidar01_alarm_cm", int32_t(31));
  EXPECT_TRUE(a.files_differ(b));
  EXPECT_EQ(a.differing_keys(b), (std::vector<std::string>{"Robot_speed", "Lidar01_alarm_cm"}));
}

TEST(RobotConfigFile, MissingOrUnreadableFileLeavesEveryItemWithItsReason) {
  // remove returns false for a path that does not exist instead of raising, so this works on a
  // first run as well as over a leftover.
  fs::remove(config_path("absent.ini"));
  fs::create_directories(config_path("a_folder.ini"));
  struct row {
    const char* name;
    const char* reason_part;
  };
  const row rows[] = {
      {"absent.ini", "missing"},
      {"a_folder.ini", "a folder"},
      {"../escape.ini", "not a file name"},
      {"", "not a file name"},
  };
  for (const auto& r : rows) {
    trobot_config_file f = sample_file(r.name);
    f.set_value("Robot_speed", 0.5);
    // The whole text is kept for comparison, so a change to any one item's written line would
    // show.
    const std::string before = f.file_text();
    const auto result = f.read_file();
    EXPECT_FALSE(result.read) << r.name;
    EXPECT_NE(result.reason.find(r.reason_part), std::string::npos) << r.name << ": " << result.reason;
    EXPECT_EQ(f.file_text(), before) << r.name;
  }
}

TEST(RobotConfigFile, WritesOnlyInsideTheConfigFolder) {
  // The first parent_path only drops the trailing separator and the second goes up a level:
  // "/x/config/" gives "/x/config", then "/x". That is where "../escape.ini" would land.
  const std::string program = fs::path(config_folder()).parent_path().parent_path().string();
  // "sub/escape.ini" would stay below the config folder but is refused as well: the name may not
  // carry a folder part.
  for (const char* name : {"../escape.ini", "sub/escape.ini", "..", ""}) {
    trobot_config_file f = sample_file(name);
    EXPECT_THROW(f.write_file(), std::system_error) << name;
  }
  EXPECT_FALSE(fs::exists(program + "/escape.ini"));

  // A link in the config folder is replaced, never written through.
  testsupport::temp_folder outside;
  put_text(outside.file("target.ini"), "kept\r\n");
  // create_symlink fails if the path exists, so a leftover must go first. remove takes away a link
  // itself, not the file it points to.
  fs::remove(config_path("linked.ini"));
  fs::create_symlink(outside.file("target.ini"), config_path("linked.ini"));
  trobot_config_file f = sample_file("linked.ini");
  f.set_value("Robot_speed", 1.0);
  f.write_file();
  EXPECT_EQ(testsupport::read_file(outside.file("target.ini")), "kept\r\n");
  EXPECT_FALSE(fs::is_symlink(config_path("linked.ini")));
  EXPECT_EQ(testsupport::read_file(config_path("linked.ini")), f.file_text());
}

TEST(RobotConfigFile, FailedWriteRaisesAndKeepsTheOldFile) {
  // A non-empty folder where the file should be: the replace cannot rename over it.
  fs::create_directories(config_path("blocked.ini/inner"));
  trobot_config_file f = sample_file("blocked.ini");
  EXPECT_THROW(f.write_file(), std::system_error);
  EXPECT_TRUE(fs::is_directory(config_path("blocked.ini/inner")));
  // Looks through the whole config folder, since a failed replace must also take its temporary
  // file away.
  for (const auto& e : fs::directory_iterator(config_folder()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(RobotConfigFile, NoConfigFolderMeansNoWriteBesideTheProgram) {
  // A file named "config" keeps the folder from being made; the folder helper would then
  // answer the program folder itself.
  testsupport::temp_folder home;
  const char* old_home = std::getenv("VODUDODUZ_HOME");
  // Copied before setenv is called, which may invalidate the pointer that getenv returned.
  const std::string saved = old_home ? old_home : "";
  setenv("VODUDODUZ_HOME", home.path().c_str(), 1);
  // Must follow setenv: with the earlier answer still cached, config_folder() would not look at
  // the new home, and the blocked folder would not be tried.
  reset_folder_cache();
  put_text(home.file("config"), "");

  // The checks from here on are EXPECT and not ASSERT, because a failing ASSERT would return
  // before the old home is restored and later tests would run against this temporary one.
  trobot_config_file f = sample_file("q58_config.ini");
  EXPECT_THROW(f.write_file(), std::system_error);
  const auto result = f.read_file();
  EXPECT_FALSE(result.read);
  EXPECT_FALSE(fs::exists(home.file("q58_config.ini")));

  setenv("VODUDODUZ_HOME", saved.c_str(), 1);
  reset_folder_cache();
}

}  // namespace
}  // namespace vz
