/*
 * Tests one robot stage by stage and keeps a table of result rows that is shown, stored and used
 * to decide on printing a label. Starting sets flags in pending; run_next_stage opens the lowest
 * flagged stage, and the outcome comes back through stage_result, which clears the flag, records
 * the pass in the row's state and may start the timer for the next stage. For the robot's own
 * tests timer1 sends the command in test_code until results arrive. refresh_device_row ties the
 * table to the selected robot and resets it when the identity changes.
 */
#include "bench/robot/robot_bench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/state/global_state.h"
#include "base/strings/string_ids.h"
#include "base/strings/string_table.h"
#include "base/util/file_stamps.h"
#include "base/util/mono_clock.h"
#include "base/util/text_format.h"

namespace vz {

namespace {

// The colours carry verdicts as well as looks: print_allowed_by_results compares row colours with
// kGreen and kRed.
constexpr uint32_t kWhite = kResultWhite, kGreen = kResultGreen, kRed = kResultRed, kYellow = kResultYellow;

// Halves to the even neighbour, as the robot's samples and wheel figures are shown.
long rounded(double v) { return std::isfinite(v) ? std::lrint(std::nearbyint(v)) : 0; }

std::string hex6(uint32_t n) {
  // Only the low 24 bits are shown, with leading zeros: 0x12AB gives "0012AB" and 0x1FFFFFFF gives
  // "FFFFFF".
  char b[16];
  std::snprintf(b, sizeof b, "%06X", n & 0xFFFFFFu);
  return b;
}

// The row an oscilloscope stage shows "Testing..." in.
int32_t testing_row_of(int32_t s) {
  // Stages 0 and 3 show a percentage instead, and run_next_stage writes the rows of stages 9, 11
  // and 12 itself, so they all give -1 here.
  switch (s) {
    case 1: return rb_omni_left;
    case 2: return rb_omni_right;
    case 4: return rb_sonar_left;
    case 5: return rb_sonar_right;
    case 6: return rb_speaker_left;
    case 7: return rb_speaker_right;
    case 8: return rb_buzzer;
    default: return -1;
  }
}

}  // namespace

// ---- Verdicts ----

imu_verdict judge_imu(const std::vector<imu_sample>& samples) {
  // Takes the lowest and highest value of each axis over all samples and judges those, so one
  // outlying sample is enough to fail its part. No samples fail both parts.
  imu_verdict v;
  if (samples.empty()) return {true, true};
  std::array<float, 6> lo{}, hi{};
  // Index k runs over ax, ay, az, gx, gy, gz, so 0 to 2 are the accelerometer and 3 to 5 the
  // gyroscope. The six floats of imu_sample must stay adjacent and in this order.
  for (size_t k = 0; k < 6; ++k) lo[k] = hi[k] = (&samples[0].ax)[k];
  for (const imu_sample& s : samples)
    for (size_t k = 0; k < 6; ++k) {
      const float x = (&s.ax)[k];
      lo[k] = std::min(lo[k], x);
      hi[k] = std::max(hi[k], x);
    }
  // An axis with exactly the same value in every sample counts as dead. A single sample therefore
  // fails both parts.
  for (size_t k = 0; k < 3; ++k)
    if (lo[k] == hi[k]) v.acc_failed = true;
  for (size_t k = 0; k < 2; ++k)
    if (lo[k] < -500 || hi[k] > 500) v.acc_failed = true;
  // The z axis is expected around 1000 at rest, so its range is 500 to 1500, where x and y must
  // stay within 500 of zero.
  if (lo[2] < 500 || hi[2] > 1500) v.acc_failed = true;
  for (size_t k = 3; k < 6; ++k)
    if (lo[k] == hi[k]) v.gyro_failed = true;
  // The gyroscope's z axis turns with the robot: it has no range.
  for (size_t k = 3; k < 5; ++k)
    if (lo[k] < -20 || hi[k] > 20) v.gyro_failed = true;
  // A value that is not a number passes no comparison: it fails its part.
  for (size_t k = 0; k < 6; ++k)
    if (!std::isfinite(lo[k]) || !std::isfinite(hi[k])) (k < 3 ? v.acc_failed : v.gyro_failed) = true;
  return v;
}

motors_verdict judge_motors(int32_t angle1, int32_t left1, int32_t right1, int32_t angle2, int32_t left2,
                            int32_t right2) {
  motors_verdict v;
  // The two turns are added as absolute angles, in double so that the lowest int32_t has an
  // absolute value too. Turns of 360 and -360 give 720 / 360 * pi / 4, about 1.571; wheel counts
  // of -2000 and 2000 then give 4000 / 1.571, about 2546, which lies within the limits below.
  const double path = (std::fabs(double(angle1)) + std::fabs(double(angle2))) / 360.0 * std::numbers::pi / 4.0;
  // With no turn the path is 0 and these divisions give infinity or not-a-number; the NoPath check
  // below catches both.
  v.left = (std::fabs(double(left1)) + std::fabs(double(left2))) / path;
  v.right = (std::fabs(double(right1)) + std::fabs(double(right2))) / path;
  // Each failed check appends its own tag with a leading space, so several can show at once. An
  // empty text is what the callers take as a pass.
  std::string& e = v.errors;
  // The first turn must be positive and the second negative, with the left wheel counting against
  // the turn and the right wheel along with it. Zero passes every sign check.
  if (angle1 < 0) e += " AngL";
  if (angle2 > 0) e += " AngR";
  if (left1 > 0 || left2 < 0) e += " OdoL";
  if (right1 < 0 || right2 > 0) e += " OdoR";
  // A robot that reports no turn gives no path to divide by: the figures mean nothing, and
  // every comparison below would let them pass.
  if (!(path > 0) || !std::isfinite(v.left) || !std::isfinite(v.right)) {
    e += " NoPath";
    return v;
  }
  if (v.left < 1000 || v.right < 1000) e += " LowT";
  if (v.left > 10000 || v.right > 10000) e += " HighT";
  // The difference is measured against the mean of both wheels: 3000 and 2200 give 800 * 2 / 5200,
  // about 0.31, and fail, while 3000 and 2300 give about 0.26 and pass.
  if (std::fabs(v.left - v.right) * 2 / (v.left + v.right) > 0.3) e += " HighD";
  return v;
}

std::string lidars_text(const uint8_t* statuses, int32_t count) {
  std::string t;
  // There are always twelve entries. A null array or a number above count reads as status 0, which
  // adds no letter, just as any other status without a case below.
  for (int32_t n = 1; n <= 12; ++n) {
    t += int_to_str_pad2(n);
    const uint8_t s = statuses && n <= count ? statuses[n - 1] : 0;
    // Status 255 is shown like 1. The letters r, o and y are the ones lidars_text_passes looks
    // for, so a new letter has to be added there too.
    if (s == 1 || s == 255) t += 'r';
    else if (s == 2) t += 'o';
    else if (s == 3) t += 'y';
    t += ' ';
  }
  return t;
}

bool lidars_text_passes(const std::string& text) {
  // Drops the closing space that lidars_text leaves. An empty text is kept as it is, because
  // size() - 1 would wrap round, and it passes.
  const std::string body = text.empty() ? text : text.substr(0, text.size() - 1);
  return body.find_first_of("ory") == std::string::npos;
}

std::string currents_text(int32_t min_ma, int32_t avg_ma, int32_t max_ma, bool& passed) {
  // Only the minimum and maximum are judged, with both limits included; the average is just shown.
  // 10 and 3000 pass, 9 or 3001 fail.
  passed = !(min_ma < 10 || max_ma > 3000);
  const auto amps = [](int32_t ma) { return float_to_text(double(ma) / 1000.0, 3, false); };
  return amps(min_ma) + " / " + amps(avg_ma) + " / " + amps(max_ma) + (passed ? " OK" : " Failed");
}

// ---- The bench ----

trobot_bench::trobot_bench(robot_bench_view& view, trb_excel_devices_db* results) : view_(view), results_(results) {
  // The bench starts from the saved settings, brought into range: any band but 0 becomes 1, and
  // the Wi-Fi limit is held between -100 and 0.
  factory = gparams().test_factory;
  band_index = gparams().test_band == 0 ? 0 : 1;
  min_wifi_rssi = std::clamp(gparams().test_min_wifi_rssi, -100, 0);
}

bool trobot_bench::set_row(int32_t row, const std::string& text, uint32_t colour) {
  // A row outside the table is ignored, which lets run_row pass its argument on unchecked. The
  // row's state is left alone: text and colour can change, for instance to "Testing...", while an
  // earlier pass still stands.
  if (row < 0 || row >= kRobotResultRows) return false;
  robot_result_row& r = rows[size_t(row)];
  const bool changed = r.text != text || r.colour != colour;
  r.text = text;
  r.colour = colour;
  // The view is told only of real changes, since the timers write the same texts over and over.
  if (changed) view_.rows_changed();
  return changed;
}

void trobot_bench::set_row_result(bool passed, int32_t row, const std::string& pass_text,
                                  const std::string& fail_text) {
  if (passed) set_row(row, pass_text, kGreen);
  else set_row(row, fail_text.empty() ? "failed" : fail_text, kRed);
}

void trobot_bench::reset_rows() {
  // A fresh row also loses its state, and the queue of stages goes with it. Stages must therefore
  // be selected after a reset, not before.
  for (robot_result_row& r : rows) r = robot_result_row{};
  pending.fill(false);
  view_.rows_changed();
}

void trobot_bench::notify(const std::string& text, uint32_t colour) {
  view_.show_notice(text, colour);
  // Zero means there is nothing to expire; otherwise timer1 takes the notice down once this time
  // has passed.
  notice_expiry = text.empty() ? 0 : mono_now() + kNoticeSeconds;
}

void trobot_bench::write_row() {
  // The stored line is found by the ID row: only the rows of the robot under test, once
  // they show its identity, are written. The band forced while the rows are still reset,
  // or still show the robot before, must not make or change a line of its own.
  if (!results_ || !robot_present || robot.cpu_text.empty() || robot.cpu_text == "000000" ||
      rows[rb_id].text != robot.cpu_text)
    return;
  results_->write_device_row(rows);
}

int32_t trobot_bench::stage_of_row(int32_t row) {
  // Both motor rows lead to the one motor stage. Rows such as the current or the RSSI give -1,
  // because they are filled as a by-product of another stage.
  switch (row) {
    case rb_imu: return 0;
    case rb_omni_left: return 1;
    case rb_omni_right: return 2;
    case rb_motor_left:
    case rb_motor_right: return 3;
    case rb_sonar_left: return 4;
    case rb_sonar_right: return 5;
    case rb_speaker_left: return 6;
    case rb_speaker_right: return 7;
    case rb_buzzer: return 8;
    case rb_lidars: return 9;
    case rb_camera: return 11;
    case rb_wifi: return 12;
    default: return -1;
  }
}

// ---- The robot under test ----

void trobot_bench::refresh_device_row(bool force) {
  robot_bench_devices& devices = *robot_bench_links().devices;
  const robot_facts f = devices.selected();
  // With something other than a robot selected, the bench keeps the robot and the rows it has.
  if (!f.selected_is_robot) return;
  const std::string previous = identity_text;
  robot_present = f.awake;
  robot = f;
  model = robot_present ? f.model : 0;
  if (model == 1) {
    band_changeable = false;
    // Model 1 works with band index 1 only, so the choice is locked and a different setting is
    // overwritten, saved settings included.
    if (band_index != 1) band_changed(1);
  } else {
    band_changeable = true;
  }
  // Stays true for a robot that is not awake, so losing the robot stops the test below.
  bool changed = true;
  if (robot_present) {
    // The robot is awake but its identity cannot be used yet. Leaving here keeps the rows and a
    // running test until a later refresh brings a proper one.
    if (f.cpu_text == "000000" || f.address == 255) {
      view_.controls_changed();
      return;
    }
    changed = f.cpu_text != previous || f.address != identity_address;
    identity_address = f.address;
  }
  if (changed) set_test_mode(robot_mode_change::stop);
  if (!robot_present || model == 0) {
    // The stop above is skipped for an unchanged robot, so model 0 needs this one. Clearing the
    // identity makes the same robot count as new when it comes back, and its stored row is loaded
    // again.
    set_test_mode(robot_mode_change::stop);
    identity_text.clear();
    reset_rows();
    view_.controls_changed();
    return;
  }
  identity_text = f.cpu_text;
  if (force || changed) {
    // The order matters. The identity rows go in first because the stored line is found by the ID
    // row; loading may replace them with stored texts, so they are filled again with the live
    // values before the line is written back.
    reset_rows();
    fill_identity_rows();
    load_stored_row();
    view_.rows_changed();
    fill_identity_rows();
    write_row();
  }
  view_.controls_changed();
}

void trobot_bench::load_stored_row() {
  if (!results_) return;
  notify(ml_string(s_dmt_searching_excel), kGreen);
  if (results_->read_device_row(rows)) {
    // A nonzero result means the stored factory or band differs from the bench's settings, and the
    // operator is asked which to keep.
    const int32_t bits = trb_excel_devices_db::compare_factory_band(rows, factory, band_text());
    // The dialog answers after the rows were refilled from the bench's settings: the
    // stored factory and band it may copy are kept from the load.
    stored_factory = rows[rb_factory].text;
    stored_band = rows[rb_band].text;
    if (bits != 0 && robot_bench_links().copy_dialog)
      robot_bench_links().copy_dialog(bits, [this](int32_t option) { on_setup_copy_choice(option); });
  }
  notify("", 0);
}

void trobot_bench::fill_id_row(int32_t row, const robot_id_row& id, bool fault) {
  if (!id.has_data) set_row(row, "no data", kRed);
  else set_row(row, hex6(id.number), fault ? kRed : kGreen);
}

void trobot_bench::fill_identity_rows() {
  if (!robot_present) return;
  // The robot's components and telemetry may have changed since the robot was taken.
  if (robot_facts now = robot_bench_links().devices->selected(); now.awake && now.address == robot.address)
    robot = std::move(now);
  const robot_facts& f = robot;
  set_row(rb_date, file_stamp_minutes(), kGreen);
  // Any of the low eight fault bits turns the ID red; bits 2 and 1 also mark the odometry and
  // lidar rows below.
  set_row(rb_id, f.cpu_text, (f.fault_flags & 0xFF) != 0 ? kRed : kGreen);
  set_row(rb_address, int_to_str_pad3(f.address), kGreen);
  fill_id_row(rb_odometry, f.odometry, f.fault_flags & 2);
  fill_id_row(rb_lidars_cpu, f.lidars, f.fault_flags & 1);
  fill_id_row(rb_main_computer, f.main_computer, false);
  // Without a rovik the row is left as it is, so a text loaded from the stored line survives.
  if (f.master_rovik.found) fill_id_row(rb_master_rovik, f.master_rovik, false);
  if (f.slave_rovik.found) fill_id_row(rb_slave_rovik, f.slave_rovik, false);
  set_row(rb_factory, factory, factory.empty() ? kRed : kGreen);
  set_row(rb_band, band_text(), kGreen);
  if (model == 1) set_row(rb_type, "Robot Kubrel-2", kGreen);
  else set_row(rb_type, "", kRed);
  fill_modem_row();
  identity_filled = true;
  reference_beacon();
  if (f.kubrel2_payload) {
    struct volts_row {
      int32_t row;
      double value;
      int decimals;
      double low, high;
    };
    // The limits are inclusive: 12.4 on the battery is green, 5.6 on the bus is red. Exactly 0 is
    // shown as not measured, and is red because it lies below every range.
    for (const volts_row& v : {volts_row{rb_battery, f.battery_volts, 1, 10.0, 13.5},
                               volts_row{rb_bus, f.bus_volts, 1, 4.5, 5.5},
                               volts_row{rb_cpu_volts, f.cpu_volts, 2, 3.1, 3.5}}) {
      const bool passes = v.value >= v.low && v.value <= v.high;
      set_row(v.row, v.value == 0 ? "not measured" : float_to_text(v.value, v.decimals, false), passes ? kGreen : kRed);
    }
  }
  view_.rows_changed();
  view_.controls_changed();
}

void trobot_bench::fill_modem_row() {
  if (robot.device0_text) set_row(rb_modem, *robot.device0_text, kGreen);
}

void trobot_bench::reference_beacon() {
  // Without a beacon the earlier reference address and its row stay.
  const std::optional<int32_t> beacon = robot_bench_links().devices->first_beacon_address();
  if (!beacon) return;
  robot_bench_links().windows->set_reference_address(*beacon);
  fill_reference_row();
}

void trobot_bench::fill_reference_row() {
  const std::optional<std::string> text =
      robot_bench_links().devices->cpu_text_at(robot_bench_links().windows->reference_address());
  if (text) {
    set_row(rb_reference, *text, kGreen);
    // State is set here directly because no stage belongs to this row.
    rows[rb_reference].state = 1;
  } else {
    set_row(rb_reference, "failed", kRed);
    rows[rb_reference].state = 0;
  }
}

// ---- Stages ----

void trobot_bench::select_stages_of(int32_t row) {
  const int32_t s = stage_of_row(row);
  if (s >= 0) pending[size_t(s)] = true;
}

void trobot_bench::start_all() {
  if (robot_present) robot_bench_links().devices->select(robot.address);
  pending.fill(false);
  // Goes through the rows rather than the stage numbers, so a stage that no row maps to is not
  // queued.
  for (int32_t r = 0; r < kRobotResultRows; ++r) select_stages_of(r);
  set_test_mode(robot_mode_change::start);
}

void trobot_bench::start_incomplete() {
  if (robot_present) robot_bench_links().devices->select(robot.address);
  // Unlike start_all this keeps flags that are already set. A row whose state is 0, whether failed
  // or not yet run, queues its stage; two rows of one stage set the same flag.
  for (int32_t r = 0; r < kRobotResultRows; ++r)
    if (rows[size_t(r)].state == 0) select_stages_of(r);
  set_test_mode(robot_mode_change::start);
}

void trobot_bench::run_row(int32_t row) {
  if (robot_present) robot_bench_links().devices->select(robot.address);
  // Stop comes first because it empties the queue, and the refresh may reset the rows and the
  // queue as well. The row's stage is selected only after both.
  set_test_mode(robot_mode_change::stop);
  refresh_device_row(false);
  if (row >= 0 && row < kRobotResultRows) select_stages_of(row);
  if (test_mode != kRobotRunning) {
    set_row(row, "Testing...", kYellow);
    set_test_mode(robot_mode_change::start);
  }
}

void trobot_bench::stop_test() {
  set_test_mode(robot_mode_change::stop);
  refresh_device_row(false);
  // Stopping leaves test_code set, which is how the rows of the interrupted test are found here.
  switch (test_code) {
    case robot_test_imu: set_row(rb_imu, "Not executed", kWhite); break;
    case robot_test_motors:
      set_row(rb_motor_left, "Not executed", kWhite);
      set_row(rb_motor_right, "Not executed", kWhite);
      break;
    case robot_test_wifi: set_row(rb_wifi, "Not executed", kWhite); break;
    default: break;
  }
  // With no test left, timer1 goes over to sending the remaining stop commands.
  test_code = robot_test_none;
}

void trobot_bench::set_test_mode(robot_mode_change kind) {
  switch (kind) {
    case robot_mode_change::stop:
      notify("", 0);
      pending.fill(false);
      test_mode = kRobotIdle;
      break;
    case robot_mode_change::start: {
      robot_bench_links().windows->realtime_player_off();
      // The old notice goes before the stage is opened, since a failed precheck in run_next_stage
      // puts up its own, which must stay visible.
      notify("", 0);
      const int32_t s = run_next_stage();
      stage = s;
      // A stage of -1, from an empty queue or a failed precheck, leaves the bench idle.
      test_mode = s >= 0 ? kRobotRunning : kRobotIdle;
      break;
    }
    case robot_mode_change::go_on: test_mode = kRobotRunning; break;
    case robot_mode_change::finish: test_mode = kRobotFinished; break;
  }
  if (test_mode == kRobotRunning && stage >= 0) {
    const int32_t row = testing_row_of(stage);
    if (row >= 0) set_row(row, "Testing...", kYellow);
  }
  view_.controls_changed();
}

bool trobot_bench::precheck(bool needs_beacon) {
  robot_bench_devices& devices = *robot_bench_links().devices;
  if (devices.on_usb(robot.address)) {
    notify(ml_string(s_dmt_beacon_on_usb), kRed);
    return false;
  }
  if (needs_beacon && !devices.first_beacon_address()) {
    notify(ml_string(s_dmt_wake_reference), kRed);
    return false;
  }
  return true;
}

void trobot_bench::open_oscilloscope_stage(int32_t s) {
  // For stage 1 and an ID of 00AB12 the title is "robot_00AB12 LEFT OMNI" and the picture prefix
  // "robot_00AB12_omni_left_". The table is indexed by stage, so stages 0 and 3 hold empty places
  // and s must not exceed 8.
  const std::string id = rows[rb_id].text;
  robot_oscilloscope_stage o;
  o.stage = s;
  o.direction = 1;
  struct naming {
    const char* title;
    const char* prefix;
  };
  static const naming names[9] = {{"", ""},
                                  {"LEFT OMNI", "omni_left_"},
                                  {"RIGHT OMNI", "omni_right_"},
                                  {"", ""},
                                  {"LEFT SONAR", "sonar_left_"},
                                  {"RIGHT SONAR", "sonar_right_"},
                                  {"LEFT SPEAKER", "speaker_left_"},
                                  {"RIGHT SPEAKER", "speaker_right_"},
                                  {"BUZZER", "buzzer_"}};
  o.title = "robot_" + id + " " + names[s].title;
  o.picture_prefix = "robot_" + id + "_" + names[s].prefix;
  if (s == 1 || s == 2) {
    o.kind = 2;
    o.direction = 0;
    o.channel_test = true;
  }
  // The speakers and the buzzer need single transmission; stage_result and mark_test_done switch
  // it off again.
  o.single_tx = s >= 6;
  robot_bench_windows& windows = *robot_bench_links().windows;
  windows.set_single_tx(o.single_tx);
  // The sonar stages work without a reference beacon, in line with precheck(false) in
  // run_next_stage.
  if (s != 4 && s != 5) reference_beacon();
  // The devices are set up before the window opens because the window is handed the amplifier
  // value this returns.
  o.amplifier = robot_bench_links().devices->set_up_stage(s, robot.address);
  windows.open_oscilloscope(o);
}

int32_t trobot_bench::run_next_stage() {
  // The lowest flag wins, whatever order the rows were chosen in. The flag stays set until a
  // result arrives, so a stage whose precheck fails remains queued.
  int32_t s = -1;
  for (int32_t i = 0; i < kRobotStages; ++i)
    if (pending[size_t(i)]) {
      s = i;
      break;
    }
  if (s < 0) return -1;
  switch (s) {
    case 0:
      test_code = robot_test_imu;
      // A progress of 0 or more makes send_robot_test_command show a percentage in the row; -1
      // keeps the row's own text.
      progress = 0;
      imu_samples.clear();
      break;
    case 3:
      test_code = robot_test_motors;
      progress = 0;
      break;
    case 1:
    case 2:
    case 6:
    case 7:
    case 8:
      if (!precheck(true)) return -1;
      open_oscilloscope_stage(s);
      if (s >= 6) {
        test_code = s == 6 ? robot_test_speaker_left : s == 7 ? robot_test_speaker_right : robot_test_buzzer;
        progress = -1;
      }
      break;
    case 4:
    case 5:
      if (!precheck(false)) return -1;
      open_oscilloscope_stage(s);
      break;
    case 9:
      set_row(rb_lidars, "Testing...", kYellow);
      // No command goes to the robot here. The stage waits for add_lidar_record to count down
      // kLidarRecords records, and timer1 gives up at the deadline.
      test_code = robot_test_none;
      progress = -1;
      lidar_deadline = mono_now() + kLidarSeconds;
      lidar_countdown = kLidarRecords;
      if (robot.kubrel2_payload) robot_bench_links().devices->clear_lidar_marker(robot.address);
      break;
    case 11:
      set_row(rb_camera, "Testing...", kYellow);
      test_code = robot_test_camera;
      progress = -1;
      camera_countdown = kCameraSeconds;
      view_.show_camera_panel(true);
      break;
    case 12:
      set_row(rb_wifi, "Testing...", kYellow);
      test_code = robot_test_wifi;
      progress = -1;
      break;
    default: break;
  }
  return s;
}

void trobot_bench::timer_next_stage() {
  // While a stage is being opened, busy makes stage_result drop any result that comes in.
  busy = true;
  const int32_t s = run_next_stage();
  if (s >= 0) {
    stage = s;
    set_test_mode(robot_mode_change::go_on);
  } else {
    set_test_mode(robot_mode_change::finish);
  }
  busy = false;
}

void trobot_bench::stage_result(int32_t s, bool passed, bool go_on) {
  if (busy) return;
  notify("", 0);
  if (!view_.shown()) return;
  // A stage run again that fails takes back the passed state of its rows: the label
  // must not print on an earlier pass.
  const auto state_if_passed = [&](int32_t row) { rows[size_t(row)].state = passed ? 1 : 0; };
  // Most stages go straight on; the two omni stages leave it to the caller through go_on.
  bool next = true;
  robot_bench_windows& windows = *robot_bench_links().windows;
  switch (s) {
    case 0:
      state_if_passed(rb_imu);
      pending[0] = false;
      break;
    case 1: {
      state_if_passed(rb_omni_left);
      const robot_oscilloscope_reading r = windows.oscilloscope();
      set_row_result(passed, rb_omni_left, r.result_text, "");
      const std::string rssi = std::to_string(r.rssi) + " dBm";
      // The reading behind this stage also fills the RSSI row, with the same text for pass and
      // fail so that only the colour differs. The flag of stage 10 is cleared along with it.
      set_row_result(passed, rb_rssi, rssi, rssi);
      pending[1] = false;
      pending[10] = false;
      fill_reference_row();
      fill_modem_row();
      next = go_on;
      break;
    }
    case 2:
      state_if_passed(rb_omni_right);
      set_row_result(passed, rb_omni_right, windows.oscilloscope().result_text, "");
      pending[2] = false;
      fill_reference_row();
      fill_modem_row();
      next = go_on;
      break;
    case 3:
      for (int32_t row : {rb_motor_left, rb_motor_right, rb_current}) state_if_passed(row);
      pending[3] = false;
      break;
    case 4:
    case 5: {
      const int32_t row = s == 4 ? rb_sonar_left : rb_sonar_right;
      state_if_passed(row);
      set_row_result(passed, row, windows.oscilloscope().result_text, "");
      pending[size_t(s)] = false;
      fill_modem_row();
      break;
    }
    case 6:
    case 7:
    case 8: {
      const int32_t row = s == 6 ? rb_speaker_left : s == 7 ? rb_speaker_right : rb_buzzer;
      state_if_passed(row);
      set_row_result(passed, row, windows.oscilloscope().result_text, "");
      pending[size_t(s)] = false;
      windows.set_single_tx(false);
      // Ends the command that timer1 has been repeating for the speaker or buzzer.
      test_code = robot_test_none;
      fill_modem_row();
      break;
    }
    case 9:
      state_if_passed(rb_lidars);
      pending[9] = false;
      break;
    case 11:
      state_if_passed(rb_camera);
      pending[11] = false;
      break;
    case 12:
      state_if_passed(rb_wifi);
      pending[12] = false;
      break;
    default: break;
  }
  // The next stage is started through the view's timer, so this result is finished and written
  // before another stage opens.
  if (next) view_.start_next_stage_timer();
  write_row();
}

void trobot_bench::mark_test_done(int32_t s) {
  const int32_t row = testing_row_of(s);
  if (row < 0 || s == 3) return;
  // Only the text changes: the stage stays queued and its state is kept until stage_result brings
  // the verdict.
  set_row(row, "Test done", kYellow);
  if (s >= 6) {
    robot_bench_links().windows->set_single_tx(false);
    test_code = robot_test_none;
  }
}

bool trobot_bench::test_mode_active() { return view_.shown() && test_mode == kRobotRunning; }

int32_t trobot_bench::oscilloscope_device(int32_t oscilloscope_stage) {
  if (!robot_present) return -1;
  return robot_bench_links().devices->stage_device(oscilloscope_stage, robot.address);
}

// ---- The robot's own tests ----

void trobot_bench::send_robot_test_command() {
  robot_bench_links().devices->send_test_command(robot.address, uint8_t(test_code));
  if (progress >= 0) {
    const std::string text = "Executing " + std::to_string(progress) + " %";
    switch (test_code) {
      case robot_test_imu: set_row(rb_imu, text, kYellow); break;
      case robot_test_motors:
        set_row(rb_motor_left, text, kYellow);
        set_row(rb_motor_right, text, kYellow);
        break;
      case robot_test_wifi: set_row(rb_wifi, text, kYellow); break;
      default: break;
    }
  }
  // Refilled with every command, so that a full series of stop commands follows once the test
  // ends.
  stop_count = kStopCommands;
  if (test_code == robot_test_camera) {
    // The picture stays on the display: the operator answers.
    test_code = robot_test_none;
    // The camera command goes out once. Its flag is cleared now, while the row waits for the
    // operator's answer or the countdown.
    pending[11] = false;
  }
}

void trobot_bench::send_robot_test_stop() { robot_bench_links().devices->send_test_command(robot.address, 0); }

void trobot_bench::timer1() {
  const double now = mono_now();
  // A running test has priority: stop commands and lidar housekeeping wait until test_code is
  // none.
  if (test_code != robot_test_none) {
    send_robot_test_command();
  } else {
    if (stop_count > 0) {
      send_robot_test_stop();
      --stop_count;
    }
    // Entered when no lidar stage is waiting or its time is up; until then the robot's lidar
    // statuses are left alone.
    if (lidar_deadline == 0 || now > lidar_deadline) {
      if (lidar_deadline != 0) {
        lidar_deadline = 0;
        if (lidar_countdown > 0) {
          set_row(rb_lidars, "Not executed", kWhite);
          // Records that arrive after the deadline are ignored once the countdown is 0.
          lidar_countdown = 0;
        }
      }
      if (robot_present && robot.kubrel2_payload) robot_bench_links().devices->reset_lidar_statuses(robot.address);
    }
  }
  // Everything below runs on every second call only.
  if (++ticks % 2 != 0) return;
  if (view_.shown()) refresh_device_row(false);
  if (view_.camera_panel_shown()) {
    view_.show_camera_count(std::to_string(camera_countdown));
    // The count is shown before it drops. From 3 the panel shows 3, 2 and 1, and in the step that
    // shows 1 the stage is answered as failed.
    const int32_t was = camera_countdown--;
    if (was == 1) {
      view_.show_camera_count("");
      camera_answer(false);
    }
  }
  if (notice_expiry != 0 && now > notice_expiry) notify("", 0);
}

void trobot_bench::add_imu_sample(float ax, float ay, float az, float gx, float gy, float gz) {
  // Samples that arrive with no test running, including those after the tenth, are dropped.
  if (test_code == robot_test_none) return;
  if (imu_samples.size() < 10) {
    imu_samples.push_back({ax, ay, az, gx, gy, gz});
    // Ten samples make a full run, so the third one gives 30 %.
    progress = int32_t(imu_samples.size()) * 10;
  }
  if (imu_samples.size() < 10) return;
  // Cleared before the verdict, so that timer1 stops sending the command and further samples are
  // refused.
  test_code = robot_test_none;
  set_test_mode(robot_mode_change::finish);
  std::vector<std::string> accel, gyro;
  const auto line = [](float a, float b, float c) {
    return std::to_string(rounded(a)) + " " + std::to_string(rounded(b)) + " " + std::to_string(rounded(c));
  };
  for (const imu_sample& s : imu_samples) {
    accel.push_back(line(s.ax, s.ay, s.az));
    gyro.push_back(line(s.gx, s.gy, s.gz));
  }
  view_.show_imu_samples(accel, gyro);
  const imu_verdict v = judge_imu(imu_samples);
  set_imu_result(v.acc_failed, v.gyro_failed);
}

void trobot_bench::set_imu_result(bool acc_failed, bool gyro_failed) {
  const std::string text =
      std::string(acc_failed ? "Acc failed" : "Acc OK") + (gyro_failed ? "   Gyro failed" : "   Gyro OK");
  set_row(rb_imu, text, acc_failed || gyro_failed ? kRed : kGreen);
  // Both parts must pass for the stage to pass, though the text names them separately.
  stage_result(0, !acc_failed && !gyro_failed, true);
}

void trobot_bench::set_motor_currents(int32_t minimum, int32_t maximum, int32_t average) {
  // The parameters come as minimum, maximum, average, whereas currents_text takes the average
  // second. The values wait here until set_current_row shows them.
  current_min = minimum;
  current_max = maximum;
  current_avg = average;
}

bool trobot_bench::set_wheel_rows(const motors_verdict& v) {
  // Both wheels share the status and colour, so an error of one wheel turns both rows red.
  const std::string status = v.errors.empty() ? "OK" : v.errors;
  const uint32_t colour = v.errors.empty() ? kGreen : kRed;
  const bool left = set_row(rb_motor_left, std::to_string(rounded(v.left)) + " " + status, colour);
  const bool right = set_row(rb_motor_right, std::to_string(rounded(v.right)) + " " + status, colour);
  return left || right;
}

void trobot_bench::set_current_row() {
  bool passed = false;
  const std::string text = currents_text(current_min, current_avg, current_max, passed);
  set_row(rb_current, text, passed ? kGreen : kRed);
  // Writes the row and starts the timer itself because it does not pass through stage_result. The
  // state of the current row follows the wheel verdict, and a bad current holds back printing
  // through its red colour.
  write_row();
  view_.start_next_stage_timer();
}

void trobot_bench::set_lidars_row(const std::string& text) {
  const bool green = lidars_text_passes(text);
  // A lidar row that does not pass is white, not red; its state still becomes 0.
  set_row(rb_lidars, text, green ? kGreen : kWhite);
  stage_result(9, green, true);
}

void trobot_bench::add_motors_record(int32_t step, int32_t angle1, int32_t left1, int32_t right1, int32_t angle2,
                                     int32_t left2, int32_t right2, const uint8_t* statuses, int32_t count,
                                     int32_t record_progress) {
  if (test_code == robot_test_none) return;
  // Records before step 7 only move the percentage, held to 100 at most.
  progress = std::min(record_progress, 100);
  if (step != 7) return;
  set_test_mode(robot_mode_change::finish);
  const motors_verdict v = judge_motors(angle1, left1, right1, angle2, left2, right2);
  set_wheel_rows(v);
  // The last record settles several rows at once. With good wheels the IMU is marked as passed
  // too, and the lidars are judged from the statuses sent along, so stages 0 and 9 can leave the
  // queue without a run of their own.
  stage_result(3, v.errors.empty(), true);
  if (v.errors.empty()) set_imu_result(false, false);
  set_current_row();
  set_lidars_row(lidars_text(statuses, count));
  test_code = robot_test_none;
}

void trobot_bench::add_lidar_record(const uint8_t* statuses, int32_t count) {
  if (lidar_countdown <= 0) return;
  --lidar_countdown;
  // With 7 records left this shows 30%.
  set_row(rb_lidars, "Testing " + std::to_string(100 - 10 * lidar_countdown) + "%", kYellow);
  if (lidar_countdown == 0) {
    // Without this timer1 would later treat the finished stage as overdue.
    lidar_deadline = 0;
    set_lidars_row(lidars_text(statuses, count));
  }
}

void trobot_bench::set_wifi_scan(int32_t rssi, const std::string& name) {
  // The name alone decides the pass; the signal strength is only shown.
  if (!name.empty()) set_row(rb_wifi, std::to_string(rssi) + " dBm: " + name, kGreen);
  else set_row(rb_wifi, "no Wi-Fi networks", kRed);
  stage_result(12, !name.empty(), true);
  test_code = robot_test_none;
}

void trobot_bench::camera_answer(bool yes) {
  if (yes) set_row(rb_camera, "OK", kGreen);
  else set_row(rb_camera, "failed", kRed);
  stage_result(11, yes, true);
  // The panel closes even when stage_result drops the answer.
  view_.show_camera_panel(false);
}

// ---- Settings ----

void trobot_bench::factory_entered(const std::string& text) {
  // Compared with the saved setting, so entering the same text again writes neither the file nor
  // the row.
  if (text != gparams().test_factory) {
    factory = text;
    gparams().test_factory = text;
    write_settings_file();
    set_row(rb_factory, factory, factory.empty() ? kRed : kGreen);
    set_row(rb_band, band_text(), kGreen);
    write_row();
  }
}

void trobot_bench::band_changed(int32_t index) {
  band_index = index == 0 ? 0 : 1;
  if (band_index != gparams().test_band) {
    gparams().test_band = band_index;
    write_settings_file();
    if (robot_present) {
      set_row(rb_factory, factory, factory.empty() ? kRed : kGreen);
      set_row(rb_band, band_text(), kGreen);
      write_row();
    }
  }
  // Sent even when nothing changed, so that the view can show the index in use.
  view_.settings_changed();
}

void trobot_bench::min_wifi_rssi_changed(int32_t value) {
  min_wifi_rssi = std::clamp(value, -100, 0);
  if (gparams().test_min_wifi_rssi != min_wifi_rssi) {
    gparams().test_min_wifi_rssi = min_wifi_rssi;
    write_settings_file();
  }
}

void trobot_bench::on_setup_copy_choice(int32_t option) {
  switch (option) {
    case 0: {
      // Set before band_changed, which writes the factory row from this field. A stored band
      // beginning with 9 selects index 1; any other text, or none, selects 0.
      factory = stored_factory;
      band_changed(!stored_band.empty() && stored_band[0] == '9' ? 1 : 0);
      gparams().test_factory = factory;
      write_settings_file();
      view_.settings_changed();
      break;
    }
    case 1:
      // Keeps the bench's settings and writes them to this robot's line; the next option applies
      // them to all stored lines instead.
      set_row(rb_factory, factory, factory.empty() ? kRed : kGreen);
      set_row(rb_band, band_text(), kGreen);
      write_row();
      break;
    case 2:
      set_row(rb_factory, factory, factory.empty() ? kRed : kGreen);
      set_row(rb_band, band_text(), kGreen);
      if (results_) results_->apply_factory_band_to_all(factory, band_text());
      break;
    default: break;
  }
}

// ---- Printing ----

bool trobot_bench::print_allowed_by_results() const {
  // For the IMU any colour but red will do, since its state is checked below. The camera is judged
  // by its colour alone, and the buzzer is not asked for.
  if (rows[rb_imu].colour == kRed) return false;
  for (int32_t r : {rb_motor_left, rb_motor_right, rb_current, rb_camera, rb_wifi})
    if (rows[size_t(r)].colour != kGreen) return false;
  for (int32_t r : {rb_imu, rb_omni_left, rb_omni_right, rb_motor_left, rb_motor_right, rb_current, rb_sonar_left,
                    rb_sonar_right, rb_speaker_left, rb_speaker_right, rb_lidars, rb_wifi})
    if (rows[size_t(r)].state != 1) return false;
  return true;
}

bool trobot_bench::update_print_permission() {
  bool allowed = print_allowed_by_results();
  printed_unfinished = false;
  // Interface mode 2 may print without all passes; the flag then adds " A" to the serial number on
  // the label.
  if (!allowed && get_interface_mode() == 2) {
    allowed = true;
    printed_unfinished = true;
  }
  return allowed;
}

label_content trobot_bench::label() const {
  // Call update_print_permission first, because the serial line depends on the flag it sets. The
  // band is cut to its first three characters.
  label_content c;
  c.qr_text = identity_text;
  c.lines[0] = rows[rb_type].text;
  const std::string& band = rows[rb_band].text;
  c.lines[1] = band.size() <= 3 ? band : band.substr(0, 3);
  c.lines[2] = "S/N: " + identity_text + (printed_unfinished ? " A" : "");
  return c;
}

}  // namespace vz
