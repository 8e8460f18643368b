// Fakes of what the live data needs around it (the map, the log cache, the outputs, the
// journal), a clock the test steps, and packet builders that hand records to a processor
// exactly as the library's reader thread does.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "base/settings/global_params.h"
#include "base/util/date_time.h"
#include "live/live_links.h"
#include "live/log/loggers.h"
#include "live/stream/fix_rate.h"
#include "live/stream/live_clock.h"
#include "live/stream/position_rules.h"
#include "live/stream/stream_processor.h"
#include "live/stream/time_sync.h"
#include "tessaro.h"

namespace livetest {

// One call of post_message with its arguments as given. The fake map keeps them in the order of
// posting and does not let a later message replace an earlier one in the same slot.
struct posted_message {
  vz::message_list list;
  int32_t slot;
  std::string text;
  int32_t seconds;
  uint32_t colour;
};

struct drawn {
  int32_t address;
  vz::map_position_update u;
};

// Stands in for the map and for its message lists at once, so one object can be plugged into both
// links. It draws and checks nothing: calls are recorded in order for the test to look at
// afterwards.
class fake_map : public vz::live_map, public vz::live_messages {
 public:
  bool view_exists() override { return view; }
  // Always reports success, so code under test that asks about the result sees an update that was
  // taken.
  bool update_device_position(int32_t address, const vz::map_position_update& u) override {
    updates.push_back({address, u});
    return true;
  }
  void set_heading(int32_t address, bool valid, double degrees) override {
    headings.push_back({address, valid, degrees});
  }
  // Keeps x and the flag and drops y and z, so a test can tell places apart by their x alone.
  void place_tarnex_rovik(int32_t address, double x, double, double, bool no_coordinates) override {
    tarnex_places.push_back({address, x, no_coordinates});
  }
  void add_restored_point(int32_t address, double, double, double, int64_t) override { restored.push_back(address); }
  void apply_position_report(int32_t address, double x, double y, double z) override {
    reports.push_back({address, {x, y, z}});
  }
  void apply_own_fix(const vz::own_fix& f) override { own_fixes.push_back(f.address); }
  void mark_repaint() override { ++repaints; }
  void post_message(vz::message_list list, int32_t slot, const std::string& text, int32_t seconds,
                    uint32_t colour) override {
    messages.push_back({list, slot, text, seconds, colour});
  }
  // Text and duration are joined into one string: "Map changed" for 10 seconds is kept as "Map
  // changed /10".
  void calibration_cleared(const std::string& text, int32_t seconds) override {
    calibration_notes.push_back(text + " /" + std::to_string(seconds));
  }
  // The answer of view_exists; a test sets it to false to play a program without a map view.
  bool view = true;
  struct heading {
    int32_t address;
    bool valid;
    double degrees;
  };
  std::vector<heading> headings;
  struct tarnex_place {
    int32_t address;
    double x;
    bool no_coordinates;
  };
  std::vector<tarnex_place> tarnex_places;
  std::vector<std::string> calibration_notes;
  std::vector<drawn> updates;
  std::vector<int32_t> restored;
  std::vector<std::pair<int32_t, std::array<double, 3>>> reports;
  std::vector<int32_t> own_fixes;
  std::vector<posted_message> messages;
  int repaints = 0;
};

// Takes records over by move and keeps the debug ones in a list of their own, so a test can check
// which of the two paths a record took.
class fake_log : public vz::live_log_cache {
 public:
  void insert(vz::log_record&& r) override { records.push_back(std::move(r)); }
  void insert_debug(vz::log_record&& r) override { debug.push_back(std::move(r)); }
  void split() override { ++splits; }
  std::vector<vz::log_record> records;
  std::vector<vz::log_record> debug;
  int splits = 0;
};

class fake_map_files : public vz::live_map_files {
 public:
  std::string current_map_file() override { return name; }
  // No map is saved for a log's header: the header copies the map file in force.
  std::string save_map_for_log() override { return {}; }
  std::string name;
};

class fake_outputs : public vz::live_outputs {
 public:
  // Copies the n bytes, so the packet can still be examined after the caller has reused its
  // buffer.
  void output_stream_packet(const uint8_t* p, int32_t n) override { packets.emplace_back(p, p + n); }
  void output_rovik_position(const vz::rovik_output& p) override { positions.push_back(p); }
  void output_imu(const vz::imu_output& s) override { imu.push_back(s); }
  // The stream tests look at packets, positions and IMU samples only.
  void output_telemetry(int32_t, int32_t, int32_t) override {}
  void output_raw_distances(const raw_distances&) override {}
  std::vector<std::vector<uint8_t>> packets;
  std::vector<vz::rovik_output> positions;
  std::vector<vz::imu_output> imu;
};

class fake_journal : public vz::live_journal {
 public:
  void journal(const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

struct item_telemetry {
  int32_t address;
  uint16_t vcc_mv;
  int8_t rssi;
};

class fake_readouts : public vz::live_readouts {
 public:
  void set_item_telemetry(int32_t address, uint16_t vcc_mv, int8_t rssi_dbm) override {
    telemetry.push_back({address, vcc_mv, rssi_dbm});
  }
  void set_system_rate(double hz) override { rates.push_back(hz); }
  void set_rovik_rate(double hz) override { rovik_rates.push_back(hz); }
  void set_item_fusion_mode(int32_t address, int32_t mode, uint8_t from_kind_135) override {
    // The three values share one array of int32_t, so the 8-bit last argument is widened and
    // compares as a plain number.
    modes.push_back({address, mode, from_kind_135});
  }
  void set_item_attitude(int32_t address, const vz::fusion_attitude& a) override { attitudes.push_back({address, a}); }
  std::vector<item_telemetry> telemetry;
  std::vector<double> rates;
  std::vector<double> rovik_rates;
  std::vector<std::array<int32_t, 3>> modes;  // address, mode, from kind 135
  std::vector<std::pair<int32_t, vz::fusion_attitude>> attitudes;
};

class counting_wakeup : public vz::stream_wakeup {
 public:
  void request_drain() override { ++count; }
  // Atomic, so that a drain may be requested on one thread while the test reads the count on
  // another.
  std::atomic<int> count{0};
};

// A stepped clock: local date-time and tick count move together.
struct stepped_clock {
  // The value lives inside the function, so all sources that include this header share one clock,
  // and the reference it returns lets a test set the time directly.
  static double& days() {
    static double d = 46000.5;  // a day in 2025, noon
    return d;
  }
  static int64_t& ticks() {
    static int64_t t = 1000000;
    return t;
  }
  // A day has 86400000 ms, so a step of 43200000 ms adds 0.5 to the days and 43200000 to the
  // ticks. Code that compares the two clocks would see a jump if a test moved just one of them.
  static void advance_ms(int64_t ms) {
    days() += double(ms) / 86400000.0;
    ticks() += ms;
  }
};

// Base for tests of the live data: each test starts from default settings, the same moment and
// empty fakes. The links, clocks, loggers and rates are shared by the whole process, so whatever
// one test leaves there would reach the next.
class live_test : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::set_global_params_defaults();
    // The clock's values are static and keep the steps of the test before, so they are set back
    // before the hooks start to read them.
    stepped_clock::days() = 46000.5;
    stepped_clock::ticks() = 1000000;
    vz::live_clocks().now_days = [] { return stepped_clock::days(); };
    vz::live_clocks().tick_ms = [] { return stepped_clock::ticks(); };
    auto& l = vz::live_links();
    // The links hold plain pointers to this fixture's members and own nothing. The fake map goes
    // into two of them, so its updates and messages land in one object.
    l.map = &map;
    l.messages = &map;
    l.log = &log;
    l.outputs = &outputs;
    l.journal = &journal;
    l.readouts = &readouts;
    l.map_files = &map_files;
    vz::reset_loggers();
    vz::time_sync().reset();
    vz::fix_rates().clear();
    vz::own_fixes() = vz::own_fix_times{};
  }
  void TearDown() override {
    // Has to happen while the fakes still exist: the members are destroyed after TearDown, and the
    // links must not point at them by then.
    vz::reset_live_links();
    // Puts default hooks in place of the stepped clock, so a later test without this fixture does
    // not run on a time that stands still.
    vz::live_clocks() = vz::live_clock_hooks{};
    vz::set_global_params_defaults();
  }
  static void advance_ms(int64_t ms) { stepped_clock::advance_ms(ms); }

  fake_map map;
  fake_log log;
  fake_outputs outputs;
  fake_journal journal;
  fake_readouts readouts;
  fake_map_files map_files;
};

// Hands one record to the processor as the reader thread does.
template <class Record>
void feed(vz::tstream_process_class& p, uint16_t code, const Record& r) {
  // Runs on the calling thread, with the processor passed as the callback's context. Nothing here
  // ties the record's type to the code, so the caller has to pair them correctly.
  vz::tstream_process_class::packet_callback(&p, code, &r);
}

// Starts from an all-zero record, so fields not set here are zero. Height and y are fixed at 300
// mm and 2000 mm; tests vary the address, x and the flags.
inline rovik_coordinates position(uint8_t address, int32_t x_mm, uint8_t flags = 0) {
  rovik_coordinates r{};
  r.address = address;
  r.x_mm = x_mm;
  r.y_mm = 2000;
  r.z_mm = 300;
  r.flags = flags;
  return r;
}

inline quality quality_of(uint8_t address, uint8_t percent) {
  quality q{};
  q.address = address;
  q.quality_percent = percent;
  return q;
}

}  // namespace livetest
