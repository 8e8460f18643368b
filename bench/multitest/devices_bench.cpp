/*
 * Tests one selected beacon or modem in stages and keeps the results as rows of text, colour and
 * state. refresh_device_row picks the unit and fills the rows; start_tests marks the wanted stages
 * in pending, and run_next_stage starts the lowest marked one. The result returns through
 * stage_result, which fills the rows, stores them and starts the timer for the next stage. UART
 * and RS485 answers take a side path and wait in interfaces until timer1 judges them. Row states
 * decide which stages may run and, with the colours, whether a label may be printed.
 */
#include "bench/multitest/devices_bench.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/state/build_profile.h"
#include "base/state/global_state.h"
#include "base/strings/string_ids.h"
#include "base/strings/string_table.h"
#include "base/util/file_stamps.h"
#include "base/util/mono_clock.h"
#include "base/util/text_format.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/ultrasound_block.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/control_requests.h"
#include "tessaro.h"
#include "wire/misc_commands.h"

namespace vz {

namespace {

constexpr int32_t kHighFrequency = 45000;
constexpr int32_t kUartTest = 0, kRs485Test = 1;
// The two masks share no bit, 0x58 for UART and 0x26 for RS485, so an answer is judged only by the
// interface asked for: flags of 0x08 fail the UART test and pass the RS485 one.
constexpr uint8_t kUartFailBits = 0x08 | 0x10 | 0x40;
constexpr uint8_t kRs485FailBits = 0x02 | 0x04 | 0x20;
// Receiver amplifier targets of the RX test and the own tests.
constexpr int32_t kRxAmplifier = 400, kRxAmplifierHigh = 1200, kRxAmplifierOther = 4000;
constexpr int32_t kOwnAmplifier = 100, kOwnAmplifierHigh = 500;
constexpr int32_t kReceiverRegular = 0, kReceiverOmni = 5;
// The sensor slots of the record: group 1 sensors 1..5, group 2 sensors 1..5, channels 1..4.
constexpr int kGroup1 = 1, kGroup2 = 6, kChannels = 11;

// Indexed by row number. The bare numbers in fill_grid are positions in this table, so a title put
// in the middle changes what those numbers mean.
const char* const kTitles[kBenchRows] = {"Date",
                                         "ID of tested device",
                                         "Device address",
                                         "Factory",
                                         "Device type",
                                         "Radio band",
                                         "Ultrasonic frequency",
                                         "IMU",
                                         "Self calibration",
                                         "Self oscilloscope",
                                         "Oscilloscope",
                                         "N-channel oscilloscope",
                                         "RSSI test",
                                         "Wi-Fi RSSI test",
                                         "RS485",
                                         "UART",
                                         "Quartz",
                                         "ID of reference beacon",
                                         "ID of modem"};

template <class Profile>
bool profile_is() {
  // The cast also accepts a class derived from Profile, so one build profile can answer true to
  // more than one of these questions.
  return dynamic_cast<const Profile*>(&current_profile()) != nullptr;
}
bool omni_or_mic_profile() {
  return profile_is<tvodudoduz_profile_chiness_omni_test>() || profile_is<tvodudoduz_profile_chiness_mic_test>();
}

std::string cpu_text_of(const trobot_vodudoduz_parameters& d) { return uid_short_hex(d.cpu_id.data()); }

std::string dbm_text(int32_t dbm) { return std::to_string(dbm) + " dBm"; }
std::string hz_text(int32_t hz) { return std::to_string(hz) + " Hz"; }

// The digits of a text as one number ("25000 Hz" is 25000); none without digits.
std::optional<int32_t> digits_of(const std::string& text) {
  // Other characters, a minus sign included, are skipped, so "-61 dBm" gives 61. The limit of nine
  // digits keeps the number at 999999999 or less, which fits int32_t.
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9' && digits.size() < 9) digits += c;
  if (digits.empty()) return std::nullopt;
  return std::atoi(digits.c_str());
}

// Writes five flags from slot first on: 1 fills slots 1 to 5, 6 fills slots 6 to 10. changed is
// raised but not lowered, so one variable can collect the outcome of several of these helpers
// before a single write to the device.
void set_sensors(trobot_vodudoduz_parameters& d, int first, const std::array<uint8_t, 5>& flags, bool& changed) {
  for (int i = 0; i < 5; ++i) {
    if (d.us_sensor[size_t(first + i)] != flags[size_t(i)]) changed = true;
    d.us_sensor[size_t(first + i)] = flags[size_t(i)];
  }
}
void set_channels(trobot_vodudoduz_parameters& d, const std::array<uint8_t, 4>& flags, bool& changed) {
  for (int i = 0; i < 4; ++i) {
    if (d.us_sensor[size_t(kChannels + i)] != flags[size_t(i)]) changed = true;
    d.us_sensor[size_t(kChannels + i)] = flags[size_t(i)];
  }
}
void set_receiver_mode(trobot_vodudoduz_parameters& d, int32_t mode, bool& changed) {
  if (d.us_sensor_mode != mode) changed = true;
  d.us_sensor_mode = mode;
}
// Depends on a row the record may lack; without it nothing is set and changed stays as it was.
void set_amplifier(trobot_vodudoduz_parameters& d, int32_t value, bool& changed) {
  if (d.rows.receiver_amplifier && d.rows.receiver_amplifier->value() != value) {
    d.rows.receiver_amplifier->set_value(value);
    changed = true;
  }
}
// 0 stands for a record without a frequency row.
int32_t frequency_of(const trobot_vodudoduz_parameters& d) {
  return d.rows.ultrasound_frequency ? d.rows.ultrasound_frequency->value() : 0;
}

}  // namespace

// Only the low byte of each code counts, so a type of 280 (0x118) is read as 24 and gives kind 1.
// The kind picks the caption, the rows that apply and the set-ups; with 0 the bench stays idle.
// The checks run in order and the first match wins.
int32_t bench_device_kind(uint32_t type, uint32_t sub_type) {
  type &= 0xFF;
  sub_type &= 0xFF;
  if (type == 24) return 1;
  if (type == 48) return 2;
  if (device_type_is_hubrex(type)) return 3;
  if (type == 22 || type == 23) return 4;
  if (type == 30 || type == 31) return 5;
  // Types 32 and 47 are split by sub-type: 6 gives kind 12, 2 gives 13, 1 gives 14, and anything
  // else, such as 0, gives kind 6.
  const bool tisk_rx = type == 32 || type == 47;
  if (tisk_rx && sub_type != 1 && sub_type != 2 && sub_type != 6) return 6;
  if (type == 41) return 7;
  if (type == 37) return 8;
  if (type == 36) return 9;
  if (device_type_is_lumetor(type)) return 10;
  if (device_type_is_gravik_lumetor(type)) return 11;
  if (tisk_rx && sub_type == 6) return 12;
  if (tisk_rx && sub_type == 2) return 13;
  if (tisk_rx && sub_type == 1) return 14;
  return 0;
}

// The selector's callback holds this, so the bench must stay at one address while the selector
// lives. The starting options come from the settings: a band other than 0 becomes index 1, and a
// Wi-Fi limit outside -100..0 is pulled to the nearer end, 20 becoming 0.
tdevices_bench::tdevices_bench(devices_bench_devices& devices, devices_bench_view& view)
    : selector(tstring_selector::create_numbered(
          [] {
            std::vector<int32_t> v;
            for (int32_t i = 0; i <= 8; ++i) v.push_back(usound_freq_at(i));
            return v;
          }(),
          " Hz", gparams().usound_freq_index,
          [this](int32_t index, tstring_selector&) {
            gparams().usound_freq_index = index;
            write_settings_file();
            check_frequency_row();
          })),
      devices_(devices),
      view_(view) {
  options.factory = gparams().test_factory;
  options.band_index = gparams().test_band == 0 ? 0 : 1;
  options.min_wifi_rssi = std::clamp(gparams().test_min_wifi_rssi, -100, 0);
}

const char* tdevices_bench::row_title(int32_t row, bool omni) {
  if (row < 0 || row >= kBenchRows) return "";
  if (row == row_oscilloscope && omni) return "Omni test";
  return kTitles[row];
}

// ---- Row operations ----

bool tdevices_bench::set_row(int32_t row, const std::string& text, color_t colour) {
  if (row < 0 || row >= kBenchRows) return false;
  bench_row_value& r = rows[size_t(row)];
  std::string t = text;
  color_t c = colour;
  if (r.state == kRowNotApplicable) {
    // A row that does not apply keeps this text whatever the caller sends. Code that brings such a
    // row back must therefore change its state first and write the text second.
    t = "not applicable";
    c = kBenchWhite;
  }
  // The view is told only of a real difference, so writing the same value again causes no
  // rows_changed call.
  const bool changed = r.text != t || r.colour != c;
  r.text = t;
  r.colour = c;
  if (changed) view_.rows_changed();
  return changed;
}

// A failure is written only where the row has not passed yet or where force is set, so an unforced
// failure leaves an earlier good result standing. An empty fail_text becomes "failed".
void tdevices_bench::set_row_result(bool passed, bool force, int32_t row, const std::string& pass_text,
                                    const std::string& fail_text) {
  if (row < 0 || row >= kBenchRows) return;
  if (passed) {
    set_row(row, pass_text, kBenchGreen);
  } else if (rows[size_t(row)].state == kRowNotPassed || force) {
    set_row(row, fail_text.empty() ? "failed" : fail_text, kBenchRed);
  }
}

void tdevices_bench::mark_not_applicable(int32_t row) {
  if (row < 0 || row >= kBenchRows) return;
  rows[size_t(row)].state = kRowNotApplicable;
  set_row(row, "not applicable", kBenchWhite);
}

// Drops the results together with the stage marks. The not-applicable marks go too, so fill_grid
// has to follow, as it does after each call here.
void tdevices_bench::reset_rows() {
  for (bench_row_value& r : rows) r = bench_row_value{};
  pending.fill(false);
  view_.rows_changed();
}

void tdevices_bench::settings_changed() {
  view_.settings_changed();
  view_.controls_changed();
}

// An empty text removes the notice and sets notice_expiry to 0. timer1 reads that value to end a
// notice in time, and set_test_mode reads it to learn whether a refused stage has already
// explained itself.
void tdevices_bench::notify(const std::string& text, color_t colour) {
  notice_expiry = text.empty() ? 0 : mono_now() + kNoticeSeconds;
  view_.show_notice(text, colour);
}

// ---- The device under test ----

void tdevices_bench::work_out_kind(const trobot_vodudoduz_parameters* d) {
  kind = d ? bench_device_kind(d->type_code, d->variant) : 0;
  rx_only = kind == 11 && d && (d->hardware_code & 0x40) != 0;
  o_variant = kind == 11 && d && d->variant == 2;
  // For the remaining kinds the chip is recorded as 0, which keeps the "-2" and "-3" endings off
  // their captions.
  const bool chip_matters = kind == 2 || kind == 3 || kind == 6 || (kind >= 9 && kind <= 14);
  radio_chip = chip_matters && d ? d->radio_chip_kind : 0;
  generation4 = d && d->type_code >= 56 && d->type_code <= 59;
  // Only the bench's option is overridden; the band kept in the settings stays as it was chosen.
  if (band_forced()) options.band_index = 1;
}

// Takes the selected unit only if it is awake and not marked as a demo. A new identity or address,
// or no unit at all, returns the bench to idle, since the marked stages belong to the unit before.
// force refills the rows even when the same unit is still selected.
void tdevices_bench::refresh_device_row(bool force) {
  const std::string before = identity_text;
  device = nullptr;
  if (devices_.list_exists()) {
    trobot_vodudoduz_parameters* selected = devices_.selected_device();
    if (selected && !selected->demo_mark && selected->is_awake()) {
      device = selected;
      identity_text = cpu_text_of(*selected);
    }
  }
  work_out_kind(device);
  bool changed = true;
  if (device) {
    // An unidentified unit or one without an address leaves the rows as they are.
    if (identity_text == empty_uid_short_hex()) return;
    if (device->radio_address == 255) return;
    changed = identity_text != before || device->radio_address != identity_address;
    identity_address = device->radio_address;
  }
  if (changed) set_test_mode(kBenchIdle);
  if (!device || kind == 0) {
    set_test_mode(kBenchIdle);
    // With the identity cleared, the same unit counts as changed when it comes back, and its rows
    // are loaded again.
    identity_text.clear();
    view_.controls_changed();
    return;
  }
  if (force || changed) {
    // The administrator's name for the label starts from the unit's own model: a name
    // typed for one unit is not stored with the next, and a modem is not a "Beacon".
    const std::string own = kind_caption();
    options.manual_name = own.empty() ? std::string(kDefaultManualName) : own;
    view_.settings_changed();
    reset_rows();
    // Filled before and after loading: the first pass prepares the rows for this kind, the second
    // puts the not-applicable marks, the present date, the identity and the options back over
    // whatever the stored line brought in.
    fill_grid();
    devices_bench_links().results->load_row(identity_text, *this);
    fill_grid();
  }
  view_.controls_changed();
}

// False without a device, even when device 0 is missing too and both pointers are null.
bool tdevices_bench::dut_is_device0() { return device && device == devices_.device0(); }

// ---- Filling the rows ----

std::string tdevices_bench::model_caption() const {
  if (get_interface_mode() == 2) return options.manual_name;
  return kind_caption();
}

std::string tdevices_bench::kind_caption() const {
  std::string suffix;
  // Generation 4 wins over the radio chip. Otherwise the chip decides: kind 13 with chip 2 becomes
  // "Soltiva-3".
  if (generation4) suffix = "-4";
  else if (radio_chip == 1) suffix = "-2";
  else if (radio_chip == 2) suffix = "-3";
  switch (kind) {
    case 1: return "Modem HW v2.7";
    case 2: return (options.outdoor ? "Mdm v3.2-Out" : "Modem v3.2") + suffix;
    case 3: return "hubrex" + suffix;
    case 4: return "Beacon HW v2.3";
    case 5: return "Beacon HW v2.7";
    case 6: return "Tisk-RX" + suffix;
    case 7: return "Beacon Gravik-RX";
    case 8: return "Beacon Gravik-TX";
    case 9: return "Beac Tisk-TX" + suffix;
    case 10: return (options.outdoor ? "Lumetor-Out" : "lumetor") + suffix;
    case 11:
      if (rx_only) return (o_variant ? "Gravik-RX-O" : "Gravik-RX-S") + suffix;
      return "Gravik.Lumetor" + suffix + (options.metal ? "m" : "");
    case 12: return "Lenvu" + suffix;
    case 13: return "Soltiva" + suffix;
    case 14: return "Mendrap" + suffix;
    default: return {};
  }
}

// Can run again at any time: it rewrites the rows that are known without a test, marks those the
// kind does not have, and leaves the other results standing.
void tdevices_bench::fill_grid() {
  const auto na = [this](std::initializer_list<int32_t> list) {
    for (int32_t r : list) mark_not_applicable(r);
  };
  // Changes the state but not the text. The frequency row is then not chosen as a test of its own,
  // while the value shown in it stays. The self-test stage can still fill it, by setting it to
  // passed first.
  const auto quiet_na = [this](int32_t r) { rows[size_t(r)].state = kRowNotApplicable; };
  switch (kind) {
    case 1:
    case 2: na({6, 7, 15, 14, 8, 11, 10, 9, 17, 18, 13, 16}); break;
    case 3: na({6, 7, 8, 11, 10, 9, 17, 18, 16}); break;
    case 4: na({7, 15, 14, 13, 16}); break;
    case 5: na({15, 14, 13, 16}); break;
    case 6:
    case 7:
    case 12:
    case 13:
    case 14: na({6, 8, 11, 9, 15, 14, 13, 16}); break;
    case 8:
    case 9:
      na({8, 11, 9, 15, 14, 13, 16});
      quiet_na(row_frequency);
      break;
    case 10:
      na({8, 15, 14, 13});
      if (!generation4) na({16});
      quiet_na(row_frequency);
      break;
    case 11:
      if (rx_only) na({6, 11, 9});
      else quiet_na(row_frequency);
      na({8, 13});
      if (!generation4) na({16});
      break;
    default: break;
  }
  if (omni_or_mic_profile()) na({row_selftest, row_nchannel});
  // A kind that has a self-test must not keep "not applicable" once skipping is off. The state is
  // changed before the text, as set_row would otherwise write the old words back.
  const bool self_test_kind = kind == 4 || kind == 5 || kind == 10 || (kind == 11 && !rx_only);
  if (self_test_kind && !omni_or_mic_profile() && !options.skip_self_test &&
      rows[row_selftest].text == "not applicable") {
    rows[row_selftest].state = kRowNotPassed;
    set_row(row_selftest, "not tested", kBenchWhite);
  }
  set_row(row_date, file_stamp_minutes(), kBenchGreen);
  set_row(row_id, identity_text, kBenchGreen);
  set_row(row_address, device ? int_to_str_pad3(device->radio_address) : std::string(), kBenchGreen);
  set_row(row_factory, options.factory, options.factory.empty() ? kBenchRed : kBenchGreen);
  set_row(row_band, options.band_index == 0 ? "433 MHz" : "915 MHz", kBenchGreen);
  const std::string caption = model_caption();
  set_row(row_type, caption, caption.empty() ? kBenchRed : kBenchGreen);
  fill_modem_row();
  view_.rows_changed();
  view_.controls_changed();
}

// ---- Starting ----

int32_t tdevices_bench::stage_of_row(int32_t row) const {
  // Rows can share a stage: frequency and self-test both belong to stage 1, and a beacon's RSSI
  // comes with the oscilloscope's stage 2, whereas a modem has an RSSI stage of its own, 4. -1
  // marks rows that start no stage, such as the date or the IMU.
  switch (row) {
    case row_frequency:
    case row_selftest: return 1;
    case row_selfcal: return 0;
    case row_oscilloscope:
    case row_reference: return 2;
    case row_nchannel: return 3;
    case row_rssi: return modem_kind() ? 4 : 2;
    case row_wifi: return 5;
    case row_rs485: return 6;
    case row_uart: return 7;
    default: return -1;
  }
}

// Only marks stages in pending; running them is left to set_test_mode. Mode 0 clears old marks and
// takes each applicable row, mode 1 the rows not passed yet, any other mode the one row given. The
// result is false when a chosen test needs the unit on USB and it is not there; the remaining
// marks are still set.
bool tdevices_bench::start_tests(int32_t mode, int32_t row) {
  std::vector<int32_t> chosen;
  if (mode == 0) {
    pending.fill(false);
    for (int32_t r = 0; r < kBenchRows; ++r)
      if (rows[size_t(r)].state != kRowNotApplicable) chosen.push_back(r);
  } else if (mode == 1) {
    for (int32_t r = 0; r < kBenchRows; ++r)
      if (rows[size_t(r)].state == kRowNotPassed) chosen.push_back(r);
  } else {
    // Counts as success with no mark set, so run_row goes on and the run reports that there is
    // nothing to start.
    if (row < 0 || row >= kBenchRows || rows[size_t(row)].state == kRowNotApplicable) return true;
    chosen.push_back(row);
  }
  bool all = true;
  for (int32_t r : chosen) {
    const int32_t stage = stage_of_row(r);
    if ((stage == 6 || stage == 7) && !dut_is_device0()) {
      notify(std::string("Connect ") + (modem_kind() ? "modem " : "beacon ") +
                 (stage == 6 ? "via USB to execute RS485 test" : "via USB to execute UART test"),
             kBenchRed);
      all = false;
      continue;
    }
    // Rows with a common stage set the same mark, so that stage runs once.
    if (stage >= 0) pending[size_t(stage)] = true;
  }
  return all;
}

void tdevices_bench::start_all() {
  start_tests(0, 0);
  set_test_mode(kBenchRunning);
}

void tdevices_bench::start_incomplete() {
  start_tests(1, 0);
  set_test_mode(kBenchRunning);
}

void tdevices_bench::stop_test() {
  set_test_mode(kBenchIdle);
  refresh_device_row(false);
}

// Going idle first clears the marks of an earlier run, so only this row's stage is started.
// Running mode is entered only when start_tests refused nothing, because set_test_mode would wipe
// the notice that gives the reason.
void tdevices_bench::run_row(int32_t row) {
  set_test_mode(kBenchIdle);
  refresh_device_row(false);
  if (start_tests(2, row) && test_mode != kBenchRunning) set_test_mode(kBenchRunning);
}

void tdevices_bench::set_test_mode(int32_t mode) {
  test_mode = mode;
  if (mode == kBenchIdle) {
    notify({}, 0);
    pending.fill(false);
  } else if (mode == kBenchRunning) {
    notify({}, 0);
    if (run_next_stage() < 0) {
      // Set by hand instead of through set_test_mode(kBenchIdle), which would clear the notice a
      // refused stage has just put up.
      test_mode = kBenchIdle;
      pending.fill(false);
      // A refused stage has said why; a start that found no stage to run says so too.
      if (notice_expiry == 0) notify(kNothingToStart, kBenchRed);
    }
  }
  view_.controls_changed();
}

bool tdevices_bench::row_executable(int32_t row) const {
  if (row < 0 || row >= kBenchRows || rows[size_t(row)].state == kRowNotApplicable) return false;
  // The IMU row lies between the frequency and self-calibration rows and is left out: no stage
  // tests it, and its value comes from imu_state_answer.
  return row == row_frequency || (row >= row_selfcal && row <= row_uart);
}

// ---- Stages ----

bool tdevices_bench::oscilloscope_precheck() {
  // A row that does not apply counts as ready, so a kind without self-calibration or self-test is
  // not held up by it.
  const auto ready = [this](int32_t r) {
    return rows[size_t(r)].state == kRowPassed || rows[size_t(r)].state == kRowNotApplicable;
  };
  if (!ready(row_selfcal)) {
    notify(ml_string(s_dmt_selfcal_first), kBenchRed);
    return false;
  }
  if (!ready(row_selftest)) {
    notify(ml_string(s_dmt_selftest_first), kBenchRed);
    return false;
  }
  if (dut_is_device0()) {
    notify(ml_string(s_dmt_beacon_on_usb), kBenchRed);
    return false;
  }
  // The stage needs a reference beside the unit under test: a count of 1 leaves no partner to
  // measure against, and with 3 or more it is not clear which one is the partner.
  const int32_t awake = devices_.active_beacon_count();
  if (awake == 1) {
    notify(ml_string(s_dmt_wake_reference), kBenchRed);
    return false;
  }
  if (awake >= 3) {
    notify(ml_string(s_dmt_one_reference), kBenchRed);
    return false;
  }
  return true;
}

bool tdevices_bench::rssi_precheck() {
  // Here a modem is under test, so the one awake beacon is the reference itself; 0 and 2 or more
  // are both refused.
  const int32_t awake = devices_.active_beacon_count();
  if (awake == 0) {
    notify(ml_string(s_dmt_wake_reference_rssi), kBenchRed);
    return false;
  }
  if (awake >= 2) {
    notify(ml_string(s_dmt_one_reference_rssi), kBenchRed);
    return false;
  }
  return true;
}

// Starts the lowest marked stage and returns its number, or -1 when none is marked or a check
// refused it; callers take -1 as the end of the run. A started stage keeps its mark until
// stage_result clears it, except for stages 6 and 7.
int32_t tdevices_bench::run_next_stage() {
  int32_t stage = -1;
  for (int32_t s = 0; s < kBenchStages && stage < 0; ++s)
    if (pending[size_t(s)]) stage = s;
  if (stage < 0) return -1;
  devices_bench_windows& windows = *devices_bench_links().windows;
  // A refused stage loses its mark, so the next call does not try it again.
  const auto refuse = [this, stage] {
    pending[size_t(stage)] = false;
    return -1;
  };
  switch (stage) {
    case 0: windows.open_self_calibration(); break;
    case 1:
      // The set-up goes before the opening, so the sensors, channels and amplifier are already
      // written when the self-test window comes up.
      own_test_setup(options.omni);
      windows.open_self_test();
      break;
    case 2:
      if (!oscilloscope_precheck()) return refuse();
      if (options.omni) {
        if ((kind == 11 && rx_only) || kind == 14 || profile_is<tvodudoduz_profile_chiness_omni_test>())
          own_test_setup(true);
        // The arguments are window kind, stage, direction and whether the channel test starts at
        // once. The omni test does start at once; the regular one below does not, and asks for
        // direction 2 for kinds 8 and 9 and direction 1 for the others.
        windows.open_oscilloscope(2, 2, 0, true);
      } else {
        if (profile_is<tvodudoduz_profile_chiness_mic_test>()) microphone_setup();
        windows.open_oscilloscope(0, 2, kind == 8 || kind == 9 ? 2 : 1, false);
      }
      break;
    case 3:
      if (!oscilloscope_precheck()) return refuse();
      windows.open_oscilloscope(kind >= 12 && kind <= 14 ? 2 : 1, 3, 0, true);
      break;
    case 4:
      if (!rssi_precheck()) return refuse();
      devices_bench_links().rssi_window->open_beside(view_.right_edge());
      break;
    case 5:
      if (trobot_vodudoduz_parameters* d0 = devices_.device0()) {
        // The countdown runs in the map window. Its end comes back through wifi_countdown_over,
        // which judges whatever scan answer device 0 holds by then.
        devices_bench_links().map->set_wifi_countdown(kWifiHalfSeconds);
        // An answer of an earlier scan must not pass this one.
        d0->wifi_scan_found = false;
        send_misc_command(*d0, tessaro::protocol::misc::kWifiScan, nullptr, 0, 0);
      }
      set_row(row_wifi, "Testing...", kBenchYellow);
      break;
    case 6:
    case 7: {
      // These two stages give up their mark at the start, because timer1 later reports them to
      // stage_result by row number and not by stage number.
      pending[size_t(stage)] = false;
      // An answer still waiting from an earlier interface test is discarded, or timer1 could take
      // it for this one.
      interfaces.due = false;
      set_row(stage == 6 ? row_rs485 : row_uart, "Test in progress...", kBenchYellow);
      if (device) device->request<trobot_async_read_interfaces_test_res>().start(stage == 6 ? kRs485Test : kUartTest);
      break;
    }
    default: break;
  }
  return stage;
}

void tdevices_bench::timer_next_stage() {
  // While busy is set, stage_result ignores reports, so one that a window sends during its own
  // opening does not count as the new stage's result. The mode becomes finished when no mark is
  // left and also when a stage is refused.
  busy = true;
  if (run_next_stage() < 0) set_test_mode(kBenchFinished);
  busy = false;
}

// ---- Results ----

bool tdevices_bench::frequency_passes(int32_t measured) const {
  const double expected = selected_frequency();
  const double tolerance = devices_bench_links().windows->self_test().tolerance;
  // The tolerance is a percentage and the limit itself fails: at 45000 Hz and 2 percent the
  // allowance is 900 Hz, so 44200 passes and 44100 does not.
  return std::fabs(measured - expected) < expected * tolerance / 100.0;
}

int32_t tdevices_bench::selected_frequency() const {
  return usound_freq_at(selector.index());
}

void tdevices_bench::fill_reference_row(const oscilloscope_reading& reading) {
  // A negative address means that the window named no beacon; it ends as a failed row, just like
  // an address the list does not know.
  trobot_vodudoduz_parameters* reference =
      reading.reference_address >= 0 ? devices_.find_device_by_address(reading.reference_address) : nullptr;
  if (reference) {
    rows[row_reference].state = kRowPassed;
    set_row(row_reference, cpu_text_of(*reference), kBenchGreen);
  } else {
    rows[row_reference].state = kRowNotPassed;
    set_row(row_reference, "failed", kBenchRed);
  }
}

void tdevices_bench::fill_modem_row() {
  trobot_vodudoduz_parameters* d0 = devices_.device0();
  // A modem that is itself under test is not entered as its own modem; the row then keeps its
  // contents.
  if (d0 && !dut_is_device0()) set_row(row_modem, cpu_text_of(*d0), kBenchGreen);
}

// Takes a result only while the bench shows, is running and is not just opening a stage; other
// reports are dropped without a trace. A failed stage does not stop the run, since the timer for
// the next one is started either way.
void tdevices_bench::stage_result(int32_t stage, bool passed, bool force) {
  if (busy || !view_.shown() || test_mode != kBenchRunning) return;
  notify({}, 0);
  if (stage >= 0 && stage < kBenchStages) pending[size_t(stage)] = false;
  // Must come before set_row_result: a frequency row that fill_grid marked as not applicable has
  // to change its state before a measured value can show in it.
  const auto passed_state = [this](int32_t row, bool p) {
    if (p) rows[size_t(row)].state = kRowPassed;
  };
  devices_bench_windows& windows = *devices_bench_links().windows;
  switch (stage) {
    case 0:
      passed_state(row_selfcal, passed);
      set_row_result(passed, force, row_selfcal, "OK", {});
      break;
    case 1: {
      const selftest_reading reading = windows.self_test();
      passed_state(row_selftest, passed);
      set_row_result(passed, force, row_selftest, reading.result_text, {});
      const bool in_tolerance = frequency_passes(reading.frequency);
      // The frequency passes only together with the self-test. With 45000 Hz chosen and 2 percent
      // allowed, a failure at 46200 Hz is written as "46200 Hz" in red, while a value within
      // tolerance beside a failed self-test is written as "failed".
      const bool frequency_passed = passed && in_tolerance;
      passed_state(row_frequency, frequency_passed);
      const std::string text = hz_text(reading.frequency);
      set_row_result(frequency_passed, force, row_frequency, text, in_tolerance ? std::string() : text);
      break;
    }
    case 2: {
      const oscilloscope_reading reading = windows.oscilloscope();
      passed_state(row_oscilloscope, passed);
      set_row_result(passed, force, row_oscilloscope, reading.result_text, {});
      // The link strength has no limit of its own in this stage: its colour follows the verdict on
      // the oscilloscope picture.
      set_row_result(passed, force, row_rssi, dbm_text(reading.rssi), dbm_text(reading.rssi));
      fill_reference_row(reading);
      fill_modem_row();
      break;
    }
    case 3: {
      const oscilloscope_reading reading = windows.oscilloscope();
      passed_state(row_nchannel, passed);
      set_row_result(passed, force, row_nchannel, reading.result_text, {});
      fill_modem_row();
      break;
    }
    case 4: {
      // A device that never answered during the run gave no value to store.
      const std::optional<int32_t> rssi = devices_bench_links().rssi_window->rssi();
      const std::string text = rssi ? dbm_text(*rssi) : std::string("No reply");
      passed_state(row_rssi, passed);
      set_row_result(passed, force, row_rssi, text, text);
      break;
    }
    case 5: {
      trobot_vodudoduz_parameters* d0 = devices_.device0();
      const std::string text = d0 && d0->wifi_scan_found
                                   ? dbm_text(d0->wifi_scan_rssi) + ": " + d0->wifi_scan_name
                                   : std::string("no Wi-Fi networks");
      passed_state(row_wifi, passed);
      set_row_result(passed, force, row_wifi, text, text);
      break;
    }
    default: break;
  }
  // Reached for UART and RS485 too, whose row numbers match no case above.
  view_.start_next_stage_timer();
  write_row();
}

void tdevices_bench::write_row() {
  // The stored line is found by the ID row: only the rows of the device under test, once
  // they show its identity, are written. A change that comes while the grid still shows the
  // unit before it, or no unit, must not land on another unit's line.
  if (!device || identity_text.empty() || identity_text == empty_uid_short_hex() || rows[row_id].text != identity_text)
    return;
  devices_bench_links().results->write_row(*this);
}

// Shows that the window is done while the verdict is still out. The state is untouched, so a row
// not passed yet is still picked up by start_incomplete.
void tdevices_bench::mark_test_done(int32_t test_kind) {
  if (test_kind == 2) set_row(row_oscilloscope, "Test done", kBenchYellow);
  else if (test_kind == 3) set_row(row_nchannel, "Test done", kBenchYellow);
}

bool tdevices_bench::test_mode_active() { return view_.shown() && test_mode == kBenchRunning; }

void tdevices_bench::wifi_countdown_over() {
  trobot_vodudoduz_parameters* d0 = devices_.device0();
  // A strength equal to the limit is enough: with -70 set, -70 passes and -71 fails. The limit is
  // read at this moment, so a change made during the countdown counts.
  const bool passed = d0 && d0->wifi_scan_found && d0->wifi_scan_rssi >= options.min_wifi_rssi;
  stage_result(5, passed, true);
}

void tdevices_bench::imu_state_answer(trobot_vodudoduz_parameters& d) {
  // Answers from units other than the one under test are ignored. For the rest only text and
  // colour are set, not the state; label_band_line reads the colour for its "-IMU" ending.
  if (&d != device) return;
  const bool fault = d.accel_magnetometer_missing() || d.gyroscope_missing();
  set_row(row_imu, fault ? "failed" : "OK", fault ? kBenchRed : kBenchGreen);
}

void tdevices_bench::quartz_state_answer(trobot_vodudoduz_parameters& d) {
  if (&d != device) return;
  // Value 2 in the error bits stands for LSE and value 1 for HSE, so 3 reports both.
  const bool lse = d.hardware_error_bits & 2, hse = d.hardware_error_bits & 1;
  if (lse && hse) set_row(row_quartz, "LSE error. HSE error", kBenchRed);
  else if (lse) set_row(row_quartz, "LSE error", kBenchRed);
  else if (hse) set_row(row_quartz, "HSE error", kBenchRed);
  else set_row(row_quartz, "OK", kBenchGreen);
}

void tdevices_bench::interfaces_test_answer(int32_t test_kind, uint8_t flags, bool replied,
                                            trobot_vodudoduz_parameters* d) {
  // Only stores the answer; timer1 judges it once the delay is over. There is one slot, so a
  // second answer arriving before that replaces the first and starts the delay anew.
  interfaces = {true, test_kind, flags, replied, d, mono_now() + kInterfacesAnswerDelay};
}

void tdevices_bench::timer1() {
  const double now = mono_now();
  if (interfaces.due && now >= interfaces.due_time) {
    interfaces.due = false;
    const int32_t row = interfaces.kind == kUartTest ? row_uart : interfaces.kind == kRs485Test ? row_rs485 : -1;
    // The stored pointer is compared and not followed; an answer for a unit that is no longer
    // under test is dropped.
    if (interfaces.device && interfaces.device == device && row >= 0) {
      const uint8_t fail_bits = row == row_uart ? kUartFailBits : kRs485FailBits;
      bool passed = false;
      if (!interfaces.replied) {
        set_row(row, "No reply", kBenchRed);
      } else if ((interfaces.flags & fail_bits) == 0) {
        passed = true;
        rows[size_t(row)].state = kRowPassed;
        set_row(row, "OK", kBenchGreen);
      } else {
        set_row(row, row == row_uart ? "UART failed" : "RS485 failed", kBenchRed);
      }
      // The row number goes in where a stage is expected. The row itself was written above, so
      // what this call adds is clearing the notice, starting the timer for the next stage and
      // storing the line.
      stage_result(row, passed, true);
    }
  }
  if (notice_expiry > 0 && now >= notice_expiry) notify({}, 0);
}

// ---- Set-ups of the device's ultrasound ----

void tdevices_bench::set_channel_flags_by_kind(trobot_vodudoduz_parameters& d) const {
  // This flag is local and lost on return. A caller that needs to know of a difference has to
  // compare us_sensor itself, as configure_test_devices does with a copy.
  bool changed = false;
  if (kind == 12) set_channels(d, {1, 1, 1, 0}, changed);
  else if (kind == 13) set_channels(d, {1, 1, 1, 1}, changed);
  else set_channels(d, {1, 0, 0, 0}, changed);
}

// Switches on the ten sensors of both groups, the channels of the kind and an amplifier of 500
// when the unit's frequency is nearest to 45000 Hz, else 100. Nothing happens without a
// new-generation device. The parameters are written out even if nothing differed, and without omni
// the receiver mode stays as it was.
void tdevices_bench::own_test_setup(bool omni) {
  if (!device || !device_type_is_new_gen(device->type_code, device->variant)) return;
  bool changed = false;
  set_sensors(*device, kGroup1, {1, 1, 1, 1, 1}, changed);
  set_sensors(*device, kGroup2, {1, 1, 1, 1, 1}, changed);
  set_channel_flags_by_kind(*device);
  if (omni) set_receiver_mode(*device, kReceiverOmni, changed);
  set_amplifier(*device, usound_freq_nearest(frequency_of(*device)) == kHighFrequency ? kOwnAmplifierHigh : kOwnAmplifier,
                changed);
  write_ultrasound_params(*device);
}

// Differs from own_test_setup in using the second channel alone, in regular receiver mode, with
// the amplifier taken from the settings.
void tdevices_bench::microphone_setup() {
  if (!device || !device_type_is_new_gen(device->type_code, device->variant)) return;
  bool changed = false;
  set_sensors(*device, kGroup1, {1, 1, 1, 1, 1}, changed);
  set_sensors(*device, kGroup2, {1, 1, 1, 1, 1}, changed);
  set_channels(*device, {0, 1, 0, 0}, changed);
  set_receiver_mode(*device, kReceiverRegular, changed);
  set_amplifier(*device, gparams().test_mic_amplifier, changed);
  write_ultrasound_params(*device);
}

// Sets up the pair for a running stage, first as the unit under test and second as the reference.
// Either may be null, or a record that is no device, and is then skipped. Parameters are written
// only if a helper reported a difference, so a pair already set up is not written again.
void tdevices_bench::configure_test_devices(trobot_vodudoduz_parameters* first, trobot_vodudoduz_parameters* second) {
  if (!view_.shown() || test_mode != kBenchRunning) return;
  for (int i = 0; i < 2; ++i) {
    trobot_vodudoduz_parameters* d = i == 0 ? first : second;
    if (!d || !d->is_device()) continue;
    bool changed = false;
    if (d->rows.amplification && d->rows.amplification->value() != 0) {
      d->rows.amplification->set_value(0);
      changed = true;
    }
    int32_t target = kRxAmplifierOther;
    if (device && device_type_is_new_gen(device->type_code, device->variant)) {
      // Worked out from the unit under test and not from d, so both sides get the same amplifier:
      // 1200 near 45000 Hz, else 400, or the settings' value under the test profiles named below.
      // 4000 remains when the unit is not of the new generation.
      target = usound_freq_nearest(frequency_of(*device)) == kHighFrequency ? kRxAmplifierHigh : kRxAmplifier;
      if (omni_or_mic_profile() || profile_is<tvodudoduz_profile_chiness_gravik_rx_test>())
        target = gparams().test_mic_amplifier;
      bool frequency_set = false;
      if (device_type_is_tisk_tx(device->type_code)) {
        const int32_t hz = selected_frequency();
        set_row(row_frequency, hz_text(hz), kBenchGreen);
        if (device->rows.ultrasound_frequency) device->rows.ultrasound_frequency->set_value(hz);
        frequency_set = true;
      }
      if (i == 1) {
        // On the reference only the fourth sensor of each group is on, slots 4 and 9 of the
        // record.
        set_sensors(*d, kGroup1, {0, 0, 0, 1, 0}, changed);
        set_sensors(*d, kGroup2, {0, 0, 0, 1, 0}, changed);
      } else {
        // f switches on the other four sensors of each group when the frequency was set just
        // above; otherwise the fourth works alone here too.
        const uint8_t f = frequency_set ? 1 : 0;
        set_sensors(*d, kGroup1, {f, f, f, 1, f}, changed);
        set_sensors(*d, kGroup2, {f, f, f, 1, f}, changed);
        // The rx1 option wins over the build profile, and the profile over the channels that
        // belong to the kind.
        if (options.rx1) {
          set_channels(*d, {1, 0, 0, 0}, changed);
        } else if (profile_is<tvodudoduz_profile_chiness_mic_test>() ||
                   profile_is<tvodudoduz_profile_chiness_gravik_rx_with_horn_test>()) {
          set_channels(*d, {0, 1, 0, 0}, changed);
          set_receiver_mode(*d, kReceiverRegular, changed);
        } else {
          const std::array<uint8_t, 15> before = d->us_sensor;
          set_channel_flags_by_kind(*d);
          if (d->us_sensor != before) changed = true;
        }
      }
    } else {
      set_sensors(*d, kGroup1, {0, 0, 0, 1, 0}, changed);
      set_sensors(*d, kGroup2, {0, 0, 0, 1, 0}, changed);
    }
    set_amplifier(*d, target, changed);
    if (changed) write_ultrasound_params(*d);
  }
}

// ---- The frequency row ----

bool tdevices_bench::frequency_row_split() const { return !modem_kind() && !(kind == 11 && rx_only) && kind != 14; }

// Makes the selector's choice stand in for a measured frequency. Without a device, or without a
// frequency row in its record, only the bench's row changes.
void tdevices_bench::apply_selected_frequency() {
  const int32_t hz = selected_frequency();
  set_row(row_frequency, hz_text(hz), kBenchGreen);
  // Stage 1 would measure the frequency that has just been chosen by hand, so its mark is taken
  // away.
  pending[1] = false;
  if (!device || !device->rows.ultrasound_frequency) return;
  device->rows.ultrasound_frequency->set_value(hz);
  write_ultrasound_params(*device);
}

// Judges the shown value again after the selector has moved, with no new measurement: "45000 Hz"
// stays green only while it lies within tolerance of the new choice. A text without digits, such
// as "failed", keeps its colour.
void tdevices_bench::check_frequency_row() {
  bench_row_value& r = rows[row_frequency];
  if (r.state == kRowNotApplicable || r.text == "not tested") return;
  const std::optional<int32_t> hz = digits_of(r.text);
  if (!hz) return;
  set_row(row_frequency, r.text, frequency_passes(*hz) ? kBenchGreen : kBenchRed);
}

void tdevices_bench::frequency_clicked() {
  selector.next();
  // With the self-test skipped, the choice goes to the device at once; otherwise a click changes
  // only what the measured value is compared with.
  if (options.skip_self_test) apply_selected_frequency();
  view_.rows_changed();
}

void tdevices_bench::skip_self_test_changed(bool checked) {
  options.skip_self_test = checked;
  if (checked) {
    mark_not_applicable(row_selftest);
    apply_selected_frequency();
  } else {
    rows[row_selftest].state = kRowNotPassed;
    set_row(row_selftest, "not tested", kBenchWhite);
  }
  // Puts "not applicable" back on a kind that has no self-test, whose row the unticked branch has
  // just opened.
  fill_grid();
}

void tdevices_bench::row_clicked(int32_t row) {
  if (row == row_type && kind == 11) {
    // For a kind 11 unit, a click on the type row throws away the shown results and the stage
    // marks; the stored line is not written here.
    reset_rows();
    fill_grid();
  } else if (row == row_frequency && !modem_kind() && frequency_row_split()) {
    frequency_clicked();
  }
}

// Works from a mix of states and colours. A frequency not measured yet does not block printing,
// only a red one does, while the self-test and both oscilloscope rows must have passed or not
// apply.
bool tdevices_bench::print_allowed_by_results() const {
  const auto state = [this](int32_t r) { return rows[size_t(r)].state; };
  const auto green_unless_na = [&](int32_t r) {
    return state(r) == kRowNotApplicable || rows[size_t(r)].colour == kBenchGreen;
  };
  const auto passed_or_na = [&](int32_t r) { return state(r) == kRowPassed || state(r) == kRowNotApplicable; };
  bool allowed = rows[row_frequency].colour != kBenchRed && passed_or_na(row_selftest) &&
                 passed_or_na(row_oscilloscope) && passed_or_na(row_nchannel);
  if (kind == 11) allowed = allowed && green_unless_na(row_uart) && green_unless_na(row_rs485);
  if (kind == 3) {
    // For kind 3 the RSSI row matters only while the UART row applies; then both must be green.
    if (state(row_uart) != kRowNotApplicable)
      allowed = allowed && rows[row_uart].colour == kBenchGreen && rows[row_rssi].colour == kBenchGreen;
    allowed = allowed && green_unless_na(row_rs485);
  }
  return allowed;
}

// Interface mode 2 may print whatever the results say. label still tells such a print apart, by
// ending the serial number line with " A".
bool tdevices_bench::print_allowed() const { return print_allowed_by_results() || get_interface_mode() == 2; }

std::string tdevices_bench::label_band_line() const {
  std::string band = rows[row_band].text;
  if (band.size() > 3) band.resize(3);
  if (modem_kind()) {
    if (band == "915") return "915/868 MHz";
    if (band == "433") return "433 MHz";
    return band;
  }
  // The marks the administrator sets stand in for the rows while they show.
  const bool manual = get_interface_mode() == 2;
  const bool frequency_known = manual ? options.manual_us_freq : rows[row_frequency].colour == kBenchGreen;
  const bool imu_present = manual ? options.manual_imu : rows[row_imu].colour == kBenchGreen;
  // A beacon showing "915 MHz", with 45000 Hz chosen and both marks present, gets "915-45k-IMU";
  // with neither present it stays "915-N/A".
  std::string line = band + "-N/A";
  if (frequency_known) {
    // The printed frequency is the selector's choice and not the measured value, rounded to whole
    // kilohertz.
    const int32_t hz = usound_freq_nearest(digits_of(selector.current_text()).value_or(0));
    line = band + "-" + std::to_string(int32_t(std::lround(hz / 1000.0))) + "k";
  }
  if (imu_present) line += "-IMU";
  return line;
}

label_content tdevices_bench::label() const {
  label_content c;
  c.qr_text = identity_text;
  c.lines[0] = rows[row_type].text;
  c.lines[1] = label_band_line();
  c.lines[2] = "S/N: " + identity_text + (print_allowed_by_results() ? "" : " A");
  return c;
}

// ---- Settings ----

void tdevices_bench::band_changed(int32_t index) {
  // An index other than 0 and 1 is ignored. The settings file is written only on a real change,
  // whereas the rows and the stored line are renewed on each valid call.
  if (index != 0 && index != 1) return;
  options.band_index = index;
  if (gparams().test_band != index) {
    gparams().test_band = uint8_t(index);
    write_settings_file();
  }
  set_row(row_factory, options.factory, options.factory.empty() ? kBenchRed : kBenchGreen);
  set_row(row_band, index == 0 ? "433 MHz" : "915 MHz", kBenchGreen);
  write_row();
}

void tdevices_bench::factory_entered(const std::string& text) {
  options.factory = text;
  // When the settings already hold this name, the rows and the stored line are left alone. An
  // empty name is accepted, but its row turns red.
  if (gparams().test_factory == text) return;
  gparams().test_factory = text;
  write_settings_file();
  set_row(row_factory, text, text.empty() ? kBenchRed : kBenchGreen);
  set_row(row_band, options.band_index == 0 ? "433 MHz" : "915 MHz", kBenchGreen);
  write_row();
}

void tdevices_bench::min_wifi_rssi_changed(int32_t value) {
  // Values outside -100..0 are pulled to the nearer end, so -120 becomes -100; the file is written
  // only if the result differs from the stored limit.
  options.min_wifi_rssi = std::clamp(value, -100, 0);
  if (gparams().test_min_wifi_rssi == options.min_wifi_rssi) return;
  gparams().test_min_wifi_rssi = options.min_wifi_rssi;
  write_settings_file();
}

// ---- The program's device list ----

trobots_list* bench_list_devices::list() const { return list_ ? list_ : robots_list(); }

// A selected robot gives null, so refresh_device_row finds no unit and puts the bench into idle.
trobot_vodudoduz_parameters* bench_list_devices::selected_device() {
  trobots_list* l = list();
  return l && l->selected_is_not_robot() ? l->selected_device() : nullptr;
}

trobot_vodudoduz_parameters* bench_list_devices::device0() {
  trobots_list* l = list();
  return l ? l->device0() : nullptr;
}

trobot_vodudoduz_parameters* bench_list_devices::find_device_by_address(int32_t address) {
  trobots_list* l = list();
  return l ? l->find_device_by_address(address) : nullptr;
}

int32_t bench_list_devices::active_beacon_count() {
  trobots_list* l = list();
  // Without a list the count is 0, which rssi_precheck refuses.
  return l ? l->collect_active_addresses(true) : 0;
}

devices_bench_link_set& devices_bench_links() {
  // Made on first use and shared by every bench. The stages use windows, map, rssi_window and
  // results with no null test, so these links must be set before a unit is shown or a run starts.
  static devices_bench_link_set links;
  return links;
}

// The set is replaced in place: references to it stay good, but pointers copied out of it earlier
// still lead to the old links.
void reset_devices_bench_links() { devices_bench_links() = devices_bench_link_set{}; }

}  // namespace vz
