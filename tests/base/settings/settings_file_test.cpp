/*
 * Exercises how settings are loaded from, written to and merged in a text file of "key= value"
 * lines. Most tests put raw text in a file of their own temporary folder, load it into a parameter
 * struct, then check the fields, the text that struct would be written as, or the bytes of the
 * file after a save. The helpers above the tests build one file in which the keys differ from
 * their defaults, so that a key dropped on either the read or the write side shows up as a byte
 * difference. A few tests change process-wide state, namely captured stdout, the timer hook, a
 * file size limit and a signal handler, and that state has to be back in place before other code
 * relies on it.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "base/settings/global_params.h"
#include "base/settings/settings_merge.h"
#include "support/temp_folder.h"

namespace {

// The framework builds a new fixture for each test, so no file carries over between tests. The
// folder must be declared before the path, because the path is initialised from it. Nothing exists
// at the path until a test writes it.
struct settings_file : ::testing::Test {
  testsupport::temp_folder dir;
  std::string path = dir.file("global_params.ini");

  // Binary mode keeps "\r\n" and control bytes exactly as given, which the byte comparisons need.
  // The temporary stream closes at the end of the statement, so the text is on disk before a load
  // follows.
  void put(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

  // Starts from a default struct, so a test that needs values held before the load has to call the
  // loader itself. The check is an EXPECT because an ASSERT cannot be used in a function that
  // returns a value.
  vz::global_params load(const std::string& text) {
    put(text);
    vz::global_params p;
    EXPECT_TRUE(vz::load_global_params(p, path, false));
    return p;
  }
};

// The value written on the key's line, or nothing when the key has no line.
std::optional<std::string> written(const vz::global_params& p, const std::string& key) {
  const std::string text = vz::global_params_text(p);
  // Including "= " in the prefix stops a key from matching a longer one that begins with the same
  // letters. A line "dots_timeout= 7" gives "7", and a key written with nothing after the blank
  // gives an empty string, which is not the same as no line.
  const std::string head = key + "= ";
  for (size_t at = 0; at < text.size();) {
    // The walk relies on each line ending in "\r\n", since the next line is taken to start two
    // characters after the break.
    size_t end = text.find("\r\n", at);
    std::string_view line(text.data() + at, end - at);
    if (line.substr(0, head.size()) == head) return std::string(line.substr(head.size()));
    at = end + 2;
  }
  return std::nullopt;
}

// As a single-precision value is written with the given decimals.
std::string text_of(double v, int decimals) {
  // The largest float has 39 digits before the point, so the buffer has ample room for the sign
  // and the decimals too.
  char b[400];
  // Passing through float first reproduces the rounding of the stored value: 0.1 with 12 decimals
  // prints as 0.100000001490, not 0.100000000000.
  std::snprintf(b, sizeof(b), "%.*f", decimals, double(float(v)));
  return b;
}

// A value of the key other than its default, chosen from its rule; empty for the keys the
// caller fills itself.
std::string non_default_value(const vz::key_descriptor& k, const vz::global_params& d) {
  using vz::key_kind;
  using vz::key_rule;
  const bool bounded = k.rule == key_rule::range || k.rule == key_rule::range_above;
  switch (k.kind) {
    case key_kind::boolean: return vz::key_value<bool>(d, k) ? "0" : "1";
    case key_kind::u8:
    case key_kind::u16:
    case key_kind::i32: {
      // The type asked for has to match the key's kind; widening to int64_t then lets the
      // arithmetic below go past the range of the stored type.
      int64_t def = k.kind == key_kind::u8    ? vz::key_value<uint8_t>(d, k)
                    : k.kind == key_kind::u16 ? vz::key_value<uint16_t>(d, k)
                                              : vz::key_value<int32_t>(d, k);
      // 7 lies within the accepted 1 to 1000 and is not the default of 5.
      if (k.rule == key_rule::dots_timeout) return "7";
      if (k.rule == key_rule::extrapolation) return "1";
      // The upper bound is used unless it is the default itself, in which case the lower one is. A
      // range of 1000 to 120000 with default 8000 gives 120000.
      if (bounded) return std::to_string(int64_t(k.hi) != def ? int64_t(k.hi) : int64_t(k.lo));
      return std::to_string(def + 1);
    }
    case key_kind::f32: {
      // The default is a float widened to double, so a bound must be narrowed to float before the
      // two can be compared. An upper bound of 0.1 becomes about 0.1000000015 as a float, which is
      // above the bound, so with a lower bound of 0 the value chosen is 0.05.
      double def = vz::key_value<float>(d, k);
      if (k.rule == key_rule::view_centre_x) return text_of(1.5, k.decimals);
      if (k.rule == key_rule::view_centre_y) return text_of(-2.25, k.decimals);
      // Well inside the 1 to 12800 that clamped values are held to, so loading returns it
      // unchanged.
      if (k.rule == key_rule::clamp) return text_of(256, k.decimals);
      // The single nearest a bound may lie just outside it; the middle is always inside.
      if (bounded) return text_of(double(float(k.hi)) != def && float(k.hi) <= k.hi ? k.hi : (k.lo + k.hi) / 2, k.decimals);
      return text_of(def + 1.25, k.decimals);
    }
    case key_kind::text: {
      // Putting the key's name in the value makes each text unique, so a value stored under the
      // wrong key breaks the byte comparison.
      if (k.rule != key_rule::choice) return std::string("value of ") + k.name;
      std::string words = k.words;
      // Takes the first word that is not the default: words "a|b" with default "a" give "b". For
      // the last word the search finds no bar, and the huge length that results makes substr take
      // the rest. The list must hold a word other than the default, as only that ends the loop.
      for (size_t at = 0;;) {
        size_t bar = words.find('|', at);
        std::string w = words.substr(at, bar - at);
        if (w != vz::key_value<std::string>(d, k)) return w;
        at = bar + 1;
      }
    }
    case key_kind::group: break;
  }
  return {};
}

// Every key at a value other than its default, with every structured group in use, laid out
// as the program writes the file.
std::string file_with_every_key_changed() {
  const vz::global_params d;
  std::string text;
  auto line = [&text](const std::string& key, const std::string& value) { text += key + "= " + value + "\r\n"; };
  // Follows the order of the key table, because the result is compared byte for byte with what the
  // program writes.
  for (const auto& k : vz::settings_keys()) {
    const std::string name = k.name;
    if (name == "udp_modem_ip") {
      line(name, "10.0.0.3");  // mirrors the selected entry
    } else if (name == "udp_modem_port") {
      line(name, "50003");
    } else if (name == "udp_modems_count") {
      line(name, "3");
    } else if (name == "udp_modem_sel") {
      line(name, "2");
    } else if (k.rule == vz::key_rule::udp_modem_entries) {
      for (int i = 1; i <= 3; ++i) {
        line("udp_modem_" + std::to_string(i) + "_name", "modem " + std::string(size_t(i), '*'));
        line("udp_modem_" + std::to_string(i) + "_ip", "10.0.0." + std::to_string(i));
        line("udp_modem_" + std::to_string(i) + "_port", std::to_string(50000 + i));
      }
    } else if (k.rule == vz::key_rule::timer_overrides) {
      // Slots are numbered from 1 in the file; 8 and 64 are the last slots of the two arrays, so
      // the upper ends are covered.
      line("action_timer_interval_2", "250");
      line("action_timer_interval_8", "60000");
      line("timer_subscriber_timer_1", "3");
      line("timer_subscriber_timer_64", "8");
    } else if (k.rule == vz::key_rule::address_records) {
      // Device 0 has every kind of line in use, while the others carry only some, which shows that
      // the fields a record does not use stay unwritten.
      line("device0_rovik_color", "255");
      line("device0_rovik_name", "Rover one");
      line("device0_rovik_track_visible", "0");
      line("device0_gyro_zero_x", "0.50");
      line("device0_gyro_zero_y", "-1.25");
      line("device0_gyro_zero_z", "2.00");
      line("device0_gyro_zero_time", "45123.50");
      line("device0_abs_calibration", "1");
      line("device0_abs_calibration_sliding_window", "12");
      line("device17_rovik_name", "Seventeen");
      line("device255_abs_calibration", "0");
      line("device255_abs_calibration_sliding_window", "4");
      line("robot3_robot_color", "65280");
      line("robot255_robot_color", "0");
    } else {
      const std::string v = non_default_value(k, d);
      // A value equal to the default would pass the round trip even if the key were never read. A
      // key the defaults leave out altogether counts as different, since an empty optional never
      // equals a string.
      EXPECT_NE(std::optional<std::string>(v), written(d, name)) << name << " must differ from its default";
      line(name, v);
    }
  }
  return text;
}

}  // namespace

TEST_F(settings_file, every_key_changed_loads_and_writes_back_byte_identical) {
  const std::string original = file_with_every_key_changed();
  vz::global_params p = load(original);
  // Saves over the file just loaded, so the comparison sees only what the writer produced from the
  // struct.
  vz::save_global_params(p, path);
  EXPECT_EQ(testsupport::read_file(path), original);

  EXPECT_EQ(p.udp_modem_sel, 2);
  // The byte comparison cannot tell whether a value sits in the right slot; these checks do. Entry
  // 2 of the file is index 1 here, and its name ends in two stars.
  EXPECT_EQ(p.udp_modems[1].name, "modem **");
  EXPECT_EQ(p.action_timer_interval[1], 250);
  EXPECT_EQ(p.timer_subscriber_timer[63], 8);
  EXPECT_TRUE(p.rovik_settings[0].colour_loaded);
  EXPECT_TRUE(p.rovik_settings[0].gyro_zero_valid);
  EXPECT_EQ(p.rovik_settings[0].gyro_zero_time, 45123.5);
  // Device 17 has only a name in the file, so its colour must not count as loaded.
  EXPECT_FALSE(p.rovik_settings[17].colour_loaded);
  EXPECT_TRUE(p.robot_settings[3].loaded);
  EXPECT_FALSE(p.robot_settings[4].loaded);
  EXPECT_TRUE(p.map_view_shift_stored);
  EXPECT_TRUE(p.map_view_centre_stored);
}

TEST_F(settings_file, no_file_changes_nothing_and_an_empty_file_keeps_every_default) {
  vz::global_params p;
  // Any value other than the default of 5 would do: a reset to defaults by the failed load would
  // then be visible.
  p.dots_timeout = 42;
  EXPECT_FALSE(vz::load_global_params(p, path, true));
  EXPECT_EQ(p.dots_timeout, 42);
  EXPECT_FALSE(std::filesystem::exists(path));  // a first start without a file writes nothing

  vz::global_params empty = load("");
  EXPECT_EQ(vz::global_params_text(empty), vz::global_params_text(vz::global_params{}));
  EXPECT_EQ(empty.udp_modems_count, 1);
  EXPECT_EQ(empty.udp_modems[0].name, "hubrex 1");
  EXPECT_EQ(empty.udp_modems[0].ip, "192.168.100.10");
  EXPECT_EQ(empty.udp_modems[0].port, 49300);
}

TEST_F(settings_file, the_first_line_of_a_key_wins_and_strays_are_ignored) {
  // Keys match whatever their case, so the first line supplies 7 and the later 9 is ignored. A
  // comma is accepted as the decimal mark, so "1,25" reads as 1.25.
  vz::global_params p = load(
      "DOTS_TIMEOUT= 7\r\n"
      "dots_timeout= 9\r\n"
      "a line without an equals sign\r\n"
      "no_such_key= 3\r\n"
      "dots_timeout = 11\r\n"
      "Map_View_Rotation= 1,25\r\n");
  EXPECT_EQ(p.dots_timeout, 7);
  EXPECT_EQ(p.map_view_rotation, 1.25f);
  // With the two known changes put back to their defaults, equal texts show that the stray lines
  // left no trace in any written key.
  p.dots_timeout = 5;
  p.map_view_rotation = 0;
  EXPECT_EQ(vz::global_params_text(p), vz::global_params_text(vz::global_params{}));
}

TEST_F(settings_file, each_key_rule_decides_what_is_stored) {
  struct row {
    const char* line;
    const char* key;
    const char* written;
  };
  // Bad values do not all end the same way. Some wrap to the width of the field (300 - 256 = 44,
  // 65537 - 65536 = 1), some are clamped to the nearest bound (20000 to 12800), and others fall
  // back to the default. dots_timeout has three answers of its own: 0 becomes 1, anything above
  // 1000 becomes 100, and text that is no number leaves 5. Rows just inside and just outside a
  // limit pin the exact bound.
  const row rows[] = {
      {"udp_server_enable= 2", "udp_server_enable", "1"},
      {"map_refresh_rate= 300", "map_refresh_rate", "44"},  // low 8 bits
      {"mode_distances= 65537", "mode_distances", "1"},     // low 16 bits
      {"mqtt_port= 99999", "mqtt_port", "1883"},  // no port: the default stays
      {"mqtt_port= 8883", "mqtt_port", "8883"},
      {"messages_panel_height= -1", "messages_panel_height", "53"},
      {"default_apply_max_attempts= -3", "default_apply_max_attempts", "-3"},
      {"dots_timeout= 0", "dots_timeout", "1"},
      {"dots_timeout= 1000", "dots_timeout", "1000"},
      {"dots_timeout= 1001", "dots_timeout", "100"},
      {"dots_timeout= x", "dots_timeout", "5"},
      {"extrapolation_rovik= 7", "extrapolation_rovik", "1"},
      {"map_view_pixels_per_meter= 0.5", "map_view_pixels_per_meter", "1.00"},
      {"map_view_pixels_per_meter= 20000", "map_view_pixels_per_meter", "12800.00"},
      {"rovik_own_stream_alive_ms= 0", "rovik_own_stream_alive_ms", "1000"},
      {"rovik_own_stream_alive_ms= -5", "rovik_own_stream_alive_ms", "1000"},
      {"map_track_mode= 4", "map_track_mode", "3"},
      {"map_track_mode= 2", "map_track_mode", "2"},
      {"ctl_take_timeout_ms= 999", "ctl_take_timeout_ms", "8000"},
      {"ctl_take_timeout_ms= 1000", "ctl_take_timeout_ms", "1000"},
      {"ctl_take_timeout_ms= 120000", "ctl_take_timeout_ms", "120000"},
      {"ctl_take_timeout_ms= 120001", "ctl_take_timeout_ms", "8000"},
      {"cp_imu_tau_mid_ms= 4", "cp_imu_tau_mid_ms", "120"},
      {"cp_vl_back_2= 0", "cp_vl_back_2", "0"},
      {"cp_vl_fwd_2= 0", "cp_vl_fwd_2", "2"},
      {"cp_vl_grid_ms= 50", "cp_vl_grid_ms", "50"},
      {"cp_vl_grid_ms= 0", "cp_vl_grid_ms", "10"},
      {"rssi_low_dbm= -151", "rssi_low_dbm", "-75"},
      {"rssi_low_dbm= -150", "rssi_low_dbm", "-150"},
      {"rssi_low_dbm= 1", "rssi_low_dbm", "-75"},
      {"reset_confirm_timeout_s= -1", "reset_confirm_timeout_s", "20"},
      {"reset_confirm_timeout_s= 0", "reset_confirm_timeout_s", "0"},
      {"rhu_silence_ms= 1499", "rhu_silence_ms", "10000"},
      {"imurec_capacity_records= 99", "imurec_capacity_records", "24000"},
      {"imurec_write_timeout_s= 0.4", "imurec_write_timeout_s", "10.0"},
      {"nose_stale_after_s= 0.05", "nose_stale_after_s", "5.0"},
      {"nose_stale_after_s= 0.1", "nose_stale_after_s", "0.1"},
      {"nose_stale_after_s= 86400", "nose_stale_after_s", "86400.0"},
      {"nose_stale_after_s= 86400.5", "nose_stale_after_s", "5.0"},
      {"us_curves_sigma_us_m= 0", "us_curves_sigma_us_m", "0.0200"},
      {"us_curves_sigma_us_m= 10", "us_curves_sigma_us_m", "10.0000"},
      {"us_curves_sigma_us_m= 10.5", "us_curves_sigma_us_m", "0.0200"},
      {"us_curves_wls_rel_eps= 2e-9", "us_curves_wls_rel_eps", "0.000000002000"},
      {"us_curves_engine=  LSQ ", "us_curves_engine", "lsq"},
      {"us_curves_engine= foo", "us_curves_engine", "pspline"},
      {"us_curves_clock= Device", "us_curves_clock", "device"},
      {"us_curves_clock= arrival", "us_curves_clock", "device"},
      {"log_header_clock= Anchor", "log_header_clock", "anchor"},
      {"map_dot_clock= anchor", "map_dot_clock", "device"},
      {"udp_stream_adr=   10.1.1.1  ", "udp_stream_adr", "10.1.1.1"},
      {"test_folder=    ", "test_folder", ""},  // blanks count as found, trimmed to nothing
      {"udp_modem_ip=    ", "udp_modem_ip", "192.168.100.10"},
      {"ctl_3d_exe=    ", "ctl_3d_exe", "../01a_Vodudoduz_3D/Korvane_Vodudoduz_3D.exe"},
      {"mqtt_broker= broker.local", "mqtt_broker", "broker.local"},
  };
  for (const auto& c : rows) {
    // Keeps the loader's messages about refused values out of the test output. Each capture must
    // be ended before the next begins, as the framework allows only one at a time.
    testing::internal::CaptureStdout();
    vz::global_params p = load(std::string(c.line) + "\r\n");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(written(p, c.key), std::string(c.written)) << c.line;
  }
}

TEST_F(settings_file, a_missing_extrapolation_key_sets_zero_whatever_was_held) {
  // The load helper would start from a fresh struct, so the file is written separately and the old
  // value of 1 set by hand. For this key a missing line is not "leave as it is", unlike the timer
  // overrides, which keep what they hold.
  put("");
  vz::global_params p;
  p.extrapolation_rovik = 1;
  ASSERT_TRUE(vz::load_global_params(p, path, false));
  EXPECT_EQ(p.extrapolation_rovik, 0);
}

TEST_F(settings_file, a_float_that_is_no_number_is_skipped_and_the_load_goes_on) {
  testing::internal::CaptureStdout();
  vz::global_params p = load(
      "map_view_rotation= abc\r\n"
      "map_view_pixels_per_meter= 256\r\n"
      "device3_gyro_zero_x= 1..2\r\n"
      "minimap_show_mode= 0\r\n"
      "robot9_robot_color= 77\r\n");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(p.map_view_rotation, 0.0f);
  EXPECT_EQ(p.map_view_pixels_per_meter, 256.0f);
  // The default is on, so reading off here proves that lines after the two bad numbers were still
  // processed.
  EXPECT_FALSE(p.minimap_show_mode);
  EXPECT_EQ(p.rovik_settings[3].gyro_zero_x, 0.0f);
  EXPECT_EQ(p.robot_settings[9].colour, 77);
  EXPECT_NE(out.find("\"abc\" - not a number."), std::string::npos) << out;
  EXPECT_NE(out.find("\"1..2\" - not a number."), std::string::npos) << out;
}

TEST_F(settings_file, the_map_view_centre_is_written_only_when_both_halves_were_read) {
  // One coordinate alone is no usable centre, so even the half that was read is not written back.
  vz::global_params half = load("map_view_cx= 3.5\r\n");
  EXPECT_FALSE(half.map_view_centre_stored);
  EXPECT_FALSE(written(half, "map_view_cx"));
  EXPECT_FALSE(written(half, "map_view_cy"));

  vz::global_params both = load("map_view_cx= 3.5\r\nmap_view_cy= -1\r\nmap_view_x_shift= 0\r\n");
  EXPECT_TRUE(both.map_view_centre_stored);
  EXPECT_TRUE(both.map_view_shift_stored);  // found, even at its default value
  EXPECT_EQ(written(both, "map_view_cx"), "3.50");
  EXPECT_EQ(written(both, "map_view_cy"), "-1.00");
}

TEST_F(settings_file, the_udp_modem_list_is_repaired_on_loading) {
  // The list holds 32 entries at most: the count is cut from 40 to 32 and the lines for entries 33
  // to 40 are dropped.
  std::string forty = "udp_modems_count= 40\r\n";
  for (int i = 1; i <= 40; ++i) forty += "udp_modem_" + std::to_string(i) + "_ip= 10.0.1." + std::to_string(i) + "\r\n";
  vz::global_params p = load(forty);
  EXPECT_EQ(p.udp_modems_count, 32);
  EXPECT_EQ(p.udp_modems[31].ip, "10.0.1.32");
  EXPECT_EQ(written(p, "udp_modem_32_ip"), "10.0.1.32");
  EXPECT_FALSE(written(p, "udp_modem_33_ip"));

  p = load(
      "udp_modems_count= 3\r\n"
      "udp_modem_1_name=    \r\n"
      "udp_modem_1_port= 70000\r\n"
      "udp_modem_2_ip=  10.0.0.2 \r\n"
      "udp_modem_2_port= -1\r\n"
      "udp_modem_sel= 5\r\n");
  // Each field is repaired by itself. A blank name becomes the numbered default, ports outside the
  // valid range become 49300, and the address keeps its text without the blanks around it.
  EXPECT_EQ(p.udp_modems[0].name, "hubrex 1");
  EXPECT_EQ(p.udp_modems[0].port, 49300);
  EXPECT_EQ(p.udp_modems[1].ip, "10.0.0.2");
  EXPECT_EQ(p.udp_modems[1].port, 49300);
  EXPECT_EQ(p.udp_modems[2].name, "hubrex 3");
  // Selection 5 is outside a list of three, so it returns to 0, and the mirrored address and port
  // then follow that entry.
  EXPECT_EQ(p.udp_modem_sel, 0);
  EXPECT_EQ(p.udp_modem_ip, "");  // mirrors entry 0, which has no address
  EXPECT_EQ(p.udp_modem_port, 49300);

  // Without a count, and with a count of 0, the one entry comes from the mirrored pair.
  for (const char* count : {"", "udp_modems_count= 0\r\n"}) {
    // Selection 4 does not fit the single entry that results, so it also falls back to 0.
    p = load(std::string("udp_modem_ip= 10.9.9.9\r\nudp_modem_port= 5000\r\nudp_modem_sel= 4\r\n") + count);
    EXPECT_EQ(p.udp_modems_count, 1) << count;
    EXPECT_EQ(p.udp_modems[0].name, "hubrex 1") << count;
    EXPECT_EQ(p.udp_modems[0].ip, "10.9.9.9") << count;
    EXPECT_EQ(p.udp_modems[0].port, 5000) << count;
    EXPECT_EQ(p.udp_modem_sel, 0) << count;
  }
}

TEST_F(settings_file, timer_overrides_above_zero_are_kept_and_handed_to_the_timers) {
  std::array<int32_t, 8> got_intervals{};
  std::array<int32_t, 64> got_subscribers{};
  int calls = 0;
  // The hook is shared by the whole process. The replacement refers to this test's local
  // variables, so it must not stay installed once they are gone.
  auto saved = vz::timer_overrides_hook();
  vz::timer_overrides_hook() = [&](const auto& intervals, const auto& subscribers) {
    got_intervals = intervals;
    got_subscribers = subscribers;
    ++calls;
  };
  // File numbers start at 1, so interval 5 arrives at index 4 and subscriber 12 at index 11.
  // Number 65 is past the 64 slots and has no place to go.
  put("action_timer_interval_1= 0\r\naction_timer_interval_4= -3\r\naction_timer_interval_5= 250\r\n"
      "timer_subscriber_timer_12= 3\r\ntimer_subscriber_timer_65= 2\r\n");
  vz::global_params p;
  p.action_timer_interval[0] = 900;
  p.timer_subscriber_timer[1] = -2;  // set by hand: handed over as 0
  ASSERT_TRUE(vz::load_global_params(p, path, false));
  vz::timer_overrides_hook() = saved;

  // One load hands over both arrays together in a single call, not one call per override.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(p.action_timer_interval[0], 900);  // 0 in the file leaves the override alone
  EXPECT_EQ(p.action_timer_interval[3], 0);
  EXPECT_EQ(got_intervals[4], 250);
  EXPECT_EQ(got_subscribers[11], 3);
  EXPECT_EQ(got_subscribers[1], 0);
  EXPECT_EQ(written(p, "action_timer_interval_1"), "900");
  EXPECT_FALSE(written(p, "action_timer_interval_4"));  // 0 is never written
  // Only the copy given to the timers has the negative value replaced by 0; the struct keeps -2
  // and it is written as such, because the writer leaves out nothing but 0.
  EXPECT_EQ(written(p, "timer_subscriber_timer_2"), "-2");
}

TEST_F(settings_file, per_address_records_write_only_what_differs_from_their_defaults) {
  vz::global_params p;
  p.rovik_settings[5].colour_loaded = true;  // at the default colour: nothing to write
  p.rovik_settings[7].name = "Seven";
  p.rovik_settings[9].sliding_window = 8;
  p.rovik_settings[9].abs_calibration = true;
  p.rovik_settings[9].gyro_zero_x = 4;  // not valid: not written
  p.robot_settings[2].colour = vz::kDeviceDefaultColour;
  p.robot_settings[2].loaded = true;
  const std::string text = vz::global_params_text(p);
  // The per-address records are the last part of the text, after this line. Comparing the whole
  // tail therefore also proves that devices 5 and 2 and the gyro value of device 9 added no line.
  const std::string tail = text.substr(text.find("minimap_show_mode= 1\r\n"));
  EXPECT_EQ(tail,
            "minimap_show_mode= 1\r\n"
            "device7_rovik_name= Seven\r\n"
            "device9_abs_calibration= 1\r\n"
            "device9_abs_calibration_sliding_window= 8\r\n");

  // So a colour at its default reads back as not loaded.
  vz::save_global_params(p, path);
  vz::global_params q;
  ASSERT_TRUE(vz::load_global_params(q, path, false));
  EXPECT_FALSE(q.rovik_settings[5].colour_loaded);
  EXPECT_EQ(q.rovik_settings[7].name, "Seven");
  EXPECT_TRUE(q.rovik_settings[9].abs_calibration);

  // A gyro time of 0 does not make the zero point valid. The colour 16711680 is 0xFF0000; the
  // writer would leave it out as the default, but a line present in the file still marks it as
  // loaded.
  vz::global_params r = load("device6_gyro_zero_time= 0\r\ndevice6_rovik_color= 16711680\r\n");
  EXPECT_FALSE(r.rovik_settings[6].gyro_zero_valid);
  EXPECT_TRUE(r.rovik_settings[6].colour_loaded);  // found, though at the default
}

TEST_F(settings_file, a_first_start_switches_on_applying_defaults_and_rewrites_the_file) {
  put("apply_default_after_update= 0\r\n");
  vz::global_params p;
  // The last argument marks a first start. It overrides the 0 in the file and replaces the
  // one-line file with the full text of the struct; with false, below, both the value and the
  // file's bytes stay as they were.
  ASSERT_TRUE(vz::load_global_params(p, path, true));
  EXPECT_TRUE(p.apply_default_after_update);
  EXPECT_EQ(testsupport::read_file(path), vz::global_params_text(p));

  put("apply_default_after_update= 0\r\n");
  vz::global_params later;
  ASSERT_TRUE(vz::load_global_params(later, path, false));
  EXPECT_FALSE(later.apply_default_after_update);
  EXPECT_EQ(testsupport::read_file(path), "apply_default_after_update= 0\r\n");
}

TEST_F(settings_file, a_line_break_in_a_text_value_cannot_add_a_setting) {
  vz::global_params p;
  // Written raw, the part after the break would become a line of its own and be read back as a
  // setting. Saving cuts the value at its first control character, so only "evil" remains.
  p.rovik_settings[5].name = "evil\r\nudp_modem_ip= 6.6.6.6";
  p.udp_stream_adr = "10.0.0.1\nudp_stream_enable= 1";
  p.udp_modems[0].name = "tab\there";
  vz::save_global_params(p, path);
  const std::string text = testsupport::read_file(path);
  EXPECT_EQ(text.find("6.6.6.6"), std::string::npos);
  EXPECT_EQ(text.find("udp_stream_enable= 1"), std::string::npos);

  vz::global_params back;
  ASSERT_TRUE(vz::load_global_params(back, path, false));
  EXPECT_EQ(back.rovik_settings[5].name, "evil");
  EXPECT_EQ(back.udp_stream_adr, "10.0.0.1");
  EXPECT_EQ(back.udp_modems[0].name, "tab");
  EXPECT_FALSE(back.udp_stream_enable);

  // A control character inside a value read from a file refuses the value.
  vz::global_params q = load("udp_stream_adr= 10.0.0.1\tx\r\ndevice4_rovik_name= a\x1b[2Jb\r\n");
  EXPECT_EQ(q.udp_stream_adr, "127.0.0.1");
  EXPECT_EQ(q.rovik_settings[4].name, "");
}

TEST_F(settings_file, a_text_line_is_cut_to_255_characters_in_all) {
  vz::global_params p;
  p.test_folder = std::string(300, 'f');
  vz::save_global_params(p, path);
  vz::global_params back;
  ASSERT_TRUE(vz::load_global_params(back, path, false));
  // The key with "= " takes 13 characters, which leaves 242 for the value.
  EXPECT_EQ(back.test_folder, std::string(255 - std::string("test_folder= ").size(), 'f'));
}

// Multi-byte characters are never split: a cut text reads back as whole characters.
TEST_F(settings_file, a_long_text_is_cut_between_characters) {
  // Each repetition is one character of two bytes in UTF-8, so a limit counted in bytes and one
  // counted in characters give different results.
  auto umlauts = [](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += "\xC3\xA4";
    return s;
  };
  vz::global_params p;
  // The key part is 20 characters, so the line has 220 and stays under 255. The folder line would
  // have 13 + 300 = 313 and is cut to 242 characters of value.
  p.rovik_settings[4].name = umlauts(200);  // fits its line: 200 characters, 400 bytes
  p.test_folder = umlauts(300);            // does not
  vz::save_global_params(p, path);
  vz::global_params back;
  ASSERT_TRUE(vz::load_global_params(back, path, false));
  EXPECT_EQ(back.rovik_settings[4].name, umlauts(200));
  EXPECT_EQ(back.test_folder, umlauts(255 - std::string("test_folder= ").size()));

  // A hand-made line longer than 255 characters reads as its first 255 characters.
  vz::global_params hand = load("device4_rovik_name= " + umlauts(300) + "\r\n");
  // On reading, the limit covers only what follows '=': one blank and 254 characters make 255.
  // Were the key counted as it is on saving, only 235 would be left.
  EXPECT_EQ(hand.rovik_settings[4].name, umlauts(254));  // the blank after '=' counts
}

TEST_F(settings_file, a_failed_write_keeps_the_previous_file_whole) {
  vz::global_params p;
  p.dots_timeout = 77;
  vz::save_global_params(p, path);
  const std::string before = testsupport::read_file(path);

  // A file size limit stands for a full disk: the write stops part-way.
  struct rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  // By default this signal ends the process when a write passes the limit. Ignored, the write
  // fails with an error instead, which the save can report as an exception.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  // Only the soft limit is lowered, so it can be raised again without special rights. 4096 bytes
  // must stay below the size of the settings text, or the save would succeed.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  p.dots_timeout = 78;
  EXPECT_THROW(vz::save_global_params(p, path), std::system_error);
  // The limit and the handler apply to the whole process, so both are put back before the checks,
  // which may need to write files or output themselves.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);

  EXPECT_EQ(testsupport::read_file(path), before);
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1u);  // no temporary file left behind

  // A folder that does not exist is reported in the same way as a write that stops part-way.
  EXPECT_THROW(vz::save_global_params(p, dir.file("no/such/folder/global_params.ini")), std::system_error);
}

TEST(settings_defaults, the_data_outputs_are_off_and_point_at_this_machine) {
  const vz::global_params d;
  EXPECT_FALSE(d.rest_enabled);
  EXPECT_FALSE(d.mqtt_enabled);
  EXPECT_FALSE(d.udp_stream_enable);
  EXPECT_FALSE(d.udp_server_enable);
  EXPECT_EQ(d.rest_server, "http://127.0.0.1/anything");
  EXPECT_EQ(d.mqtt_broker, "127.0.0.1");
  EXPECT_EQ(d.mqtt_port, 1883);
}

// Two copies of the program beside each other on one settings file, each saving through its
// own view of the file: each save writes what that copy changed and keeps what the other
// wrote meanwhile; a key both changed takes the last writer's value, and nothing else is
// lost. A file spoilt meanwhile gets the saving copy's whole text.
TEST_F(settings_file, two_copies_on_one_file_keep_each_others_changes) {
  vz::save_global_params(vz::global_params{}, path);
  vz::global_params first, second;
  // Each view remembers the text its copy last loaded or saved. A save compares the struct with
  // that text to tell its own changes from those already in the file.
  vz::settings_file_view first_view, second_view;
  ASSERT_TRUE(first_view.load(first, path, false));
  ASSERT_TRUE(second_view.load(second, path, false));
  // Reads with a plain load and a fresh struct, so the checks see the file itself and neither
  // view's memory is touched.
  const auto read = [&] {
    vz::global_params now;
    EXPECT_TRUE(vz::load_global_params(now, path, false));
    return now;
  };

  first.mainwin_maximized = !first.mainwin_maximized;
  first_view.save(first, path);
  second.fw_start_steps = !second.fw_start_steps;
  second_view.save(second, path);  // its unchanged mainwin_maximized must not undo the first's
  EXPECT_EQ(read().mainwin_maximized, first.mainwin_maximized) << "the second copy took back the first's change";
  EXPECT_EQ(read().fw_start_steps, second.fw_start_steps);

  // Both change one key: the last writer's value, and the other keys as each left them.
  first.ctl_take_timeout_ms = 1111;
  first_view.save(first, path);
  second.ctl_take_timeout_ms = 2222;
  second_view.save(second, path);
  vz::global_params now = read();
  EXPECT_EQ(now.ctl_take_timeout_ms, 2222);
  EXPECT_EQ(now.mainwin_maximized, first.mainwin_maximized);
  EXPECT_EQ(now.fw_start_steps, second.fw_start_steps);
  first.fw_flash_event_log = !first.fw_flash_event_log;
  first_view.save(first, path);  // its own 1111 is what it saved last: the file's 2222 stays
  now = read();
  EXPECT_EQ(now.ctl_take_timeout_ms, 2222);
  EXPECT_EQ(now.fw_flash_event_log, first.fw_flash_event_log);
  EXPECT_EQ(now.fw_start_steps, second.fw_start_steps);

  // The file's format is the plain save's: a copy alone writes exactly its own text.
  vz::global_params alone;
  vz::settings_file_view alone_view;
  ASSERT_TRUE(alone_view.load(alone, path, false));
  // This copy loaded the file as the other two left it, and nobody writes in between, so merging
  // adds nothing to its own text.
  alone.ctl_take_timeout_ms = 3333;
  alone_view.save(alone, path);
  EXPECT_EQ(testsupport::read_file(path), vz::global_params_text(alone));

  put("\x01\x02 no settings here");
  first_view.save(first, path);
  // With no settings left to merge, the first copy's struct is the only source. Its own 1111
  // therefore returns, although the file had held 2222.
  EXPECT_EQ(testsupport::read_file(path), vz::global_params_text(first));
}

// A three-way merge on plain text: base is what this copy last knew, ours what it wants to write,
// file what is there now. Where ours equals base, the file's state wins, including added and
// removed lines; otherwise ours wins.
TEST(settings_merge, each_key_follows_the_side_that_changed_it) {
  struct row {
    const char *base, *ours, *file, *out;
  };
  // In the first row ours changed a and the file changed b, so the result takes 2 and 3. In the
  // last, "A = 7" with a bare line feed is still recognised as key a, so it is replaced by our
  // line and not kept beside it.
  for (const row& r : {row{"a= 1\r\nb= 1\r\n", "a= 2\r\nb= 1\r\n", "a= 1\r\nb= 3\r\n", "a= 2\r\nb= 3\r\n"},
                       row{"a= 1\r\n", "a= 1\r\n", "a= 1\r\nc= 5\r\n", "a= 1\r\nc= 5\r\n"},  // a line they added
                       row{"a= 1\r\nc= 5\r\n", "a= 1\r\n", "a= 1\r\nc= 5\r\n", "a= 1\r\n"},  // one ours dropped
                       row{"a= 1\r\nc= 5\r\n", "a= 1\r\nc= 5\r\n", "a= 1\r\n", "a= 1\r\n"},  // one they dropped
                       row{"a= 1\r\n", "a= 2\r\n", "a= 3\r\n", "a= 2\r\n"},                      // both: ours, the last
                       row{"", "a= 1\r\n", "a= 9\r\n", "a= 1\r\n"},                                // new to ours
                       row{"a= 1\r\n", "a= 2\r\n", "A = 7\n", "a= 2\r\n"}}) {                    // their spelling
    EXPECT_EQ(vz::merge_settings_text(r.base, r.ours, r.file), r.out) << r.base << "|" << r.ours << "|" << r.file;
  }
}
