/*
 * Turns the records a modem returns into CSV log records and, in the same step, hands the data on
 * to the map, the outputs, the windows and the clock estimators. The pump drives the modem's side:
 * it converts each record's device time and dispatches by kind character, and stream packets are
 * then parsed and dispatched again by stream code. State between calls sits in one logger_state
 * and one static position time, so records must be handled in arrival order: duplicate, reset and
 * stale checks compare with what came before. The pack arrival time is nonzero only while the pump
 * runs, and position handling uses that to tell pump calls from others.
 */
#include "live/log/loggers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/device_helpers/device_type_helpers.h"
#include "base/logs/device_clock.h"
#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "base/util/date_time.h"
#include "devices/records/device_record.h"
#include "live/log/log_lines.h"
#include "devices/records/robots_list.h"
#include "live/curves/track_curves.h"
#include "live/live_links.h"
#include "live/log/tr_diag.h"
#include "live/stream/live_clock.h"
#include "live/stream/position_rules.h"
#include "live/stream/radio_relay.h"
#include "live/stream/time_sync.h"
#include "live/trackers/comeback.h"
#include "live/trackers/device_health.h"
#include "wire/bytes.h"

namespace vz {

namespace {

constexpr uint32_t kWarningColour = 0x1158B8;
constexpr uint32_t kInfoColour = 0xFF0000;

// The list is looked up on each call, so the answer follows a change of main unit. Without a list
// or a device 0 it is false, and positions then take the ordinary path.
bool main_unit_is_tarnex() {
  trobots_list* list = robots_list();
  const trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  return d0 && device_type_is_tarnex(d0->type_code);
}

double stamp_datetime(int64_t ms) { return unix_ms_to_datetime(ms); }

// The way into the stream log; debug records and their separators go through insert_debug instead.
void insert(log_record&& r) { live_links().log->insert(std::move(r)); }

// Copies the bytes, so the record doesn't depend on the pack buffer afterwards. A negative n
// counts as zero and gives a record without data.
log_record payload_record(int32_t line, int32_t code, double t, const uint8_t* p, int n) {
  log_record r;
  r.line_type = line;
  r.code = code;
  r.time = t;
  r.data.assign(p, p + std::max(n, 0));
  return r;
}

// n is the end index in p, not a length counted from `from`: from 3 with n 35 reads at most 32
// characters. A missing zero byte is harmless, as the scan stops at n.
std::string text_to_zero(const uint8_t* p, int from, int n) {
  std::string s;
  for (int i = from; i < n && p[i] != 0; ++i) s.push_back(char(p[i]));
  return s;
}

// Three bytes make six digits and a terminator, 7 of the 8 characters: 0x0A, 0x1B, 0x2C give
// "0A1B2C".
std::string hex6(const uint8_t* id) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", id[0], id[1], id[2]);
  return buf;
}

void journal(const std::string& text) { live_links().journal->journal(text); }

// The last quality-record time of a tarnex main unit's position, for the quality records
// that follow it in the same pack.
double& last_position_time() {
  // Zero means that no position has come yet; the stream dispatch then leaves a quality record its
  // own time.
  static double t = 0;
  return t;
}

// The shortest AI frame a pack carries.
constexpr int kAiFrameMin = 30;

// The angle word of a position made from an own fix.
constexpr uint16_t kOwnFixAngleWord = 0x2000;

// The type code a tarnex modem's mobile beacon takes ('+').
constexpr uint32_t kTarnexRovikType = 43;

// A tarnex modem's mobile beacons reach the map only through their logged positions: the
// item becomes a mobile beacon at the position, the record a mobile beacon heard in the
// stream, and the pairing bits of the angle word (bits 12 to 15) set its pairing rows: 0 no
// pair, 1 a pair that reports its own position, more a pair that reports its centre (the
// device itself then has no coordinates of its own).
void tarnex_rovik_position(double t, uint16_t code, const rovik_coordinates& r) {
  // Inserted before the device lookup, so the position is logged even when the address has no
  // entry in the device list.
  insert(make_log_record(kLineStream, code, t, r));
  // Example: the angle word 0x2384 has pairing 2 in its top four bits, so the item has no
  // coordinates of its own, and 0x384 = 900 in the lower twelve, a heading of 90.0.
  const int pairing = (r.yaw_and_flags >> 12) & 0xF;
  const bool no_coordinates = (r.flags & 1) != 0 || pairing > 1;
  live_map& map = *live_links().map;
  map.place_tarnex_rovik(r.address, r.x_mm / 1000.0, r.y_mm / 1000.0, r.z_mm / 1000.0, no_coordinates);
  if (pairing != 0) map.set_heading(r.address, true, double(r.yaw_and_flags & 0x0FFF) / 10.0);
  trobots_list* list = robots_list();
  // The range check comes before the list access. Outside 1 to 254, or without an entry, the map
  // item is already placed and just the device rows stay as they were.
  trobot_vodudoduz_parameters* d = list && r.address >= 1 && r.address <= 254 ? list->device(r.address) : nullptr;
  if (!d) return;
  d->mark_stream_seen();
  // A type that already counts as a mobile beacon is kept; anything else is overwritten.
  if (!device_type_is_rovik(d->type_code)) d->type_code = kTarnexRovikType;
  // Either row may be absent. Pairing 1 sets the mode to 1 and the centre row to 0, pairing 2 or
  // more sets both to 1, and pairing 0 clears the mode but leaves the centre row at its last
  // value.
  if (d->rows.pairing_mode) d->rows.pairing_mode->set_value(pairing == 0 ? 0 : 1);
  if (pairing != 0 && d->rows.location_against_center) d->rows.location_against_center->set_value(pairing == 1 ? 0 : 1);
}

}  // namespace

// Built at the first call. A reset assigns into the same object, so references taken earlier stay
// valid but see the cleared values.
logger_state& loggers() {
  static logger_state s;
  return s;
}

// Both remembered map file names are emptied too, so the next link of a named map file splits the
// log again. The deferral readback and the tarnex position time live outside logger_state and need
// their own clearing.
void reset_loggers() {
  loggers() = logger_state{};
  tr_defer_readback_clear();
  last_position_time() = 0;
}

// Works in a fixed order: choose the record time, drop a stale record, log, then feed the outputs
// and windows. A dropped record reaches none of the later steps.
int32_t log_rovik_position(double t, uint16_t code, const rovik_coordinates& r) {
  logger_state& L = loggers();
  const int64_t stamp = int64_t(r.timestamp_ms);
  const bool tarnex = main_unit_is_tarnex();
  // For a tarnex main unit the device stamp always replaces the caller's time, whatever the clock
  // setting, and is kept for the quality records. This happens before the stale check, so a
  // dropped record also moves the kept time.
  if (tarnex) {
    t = stamp_datetime(stamp);
    last_position_time() = t;
  } else if (r.realtime_stamp && L.pack_arrival_ms != 0) {
    // Any value other than "device" or "arrival" leaves the time the caller passed. Outside the
    // pump there is no arrival time, so the setting has no effect there.
    const std::string& clock = gparams().log_header_clock;
    if (clock == "device")
      t = stamp_datetime(stamp);
    else if (clock == "arrival")
      t = unix_ms_to_datetime(L.pack_arrival_ms);
  }
  const bool no_coordinates = (r.flags & 1) != 0;
  if (r.realtime_stamp) {
    // Example: with a last good stamp of 5000, a record without coordinates stamped 4900 is
    // dropped, while one stamped 5000 or later passes. A record with coordinates is never dropped
    // here, and its stamp becomes the new reference.
    int64_t& last_good = L.last_good_stamp[r.address];
    // A late repeat of a lost fix must not hide the fixes that came after it.
    if (no_coordinates && stamp < last_good) return -1;
    if (!no_coordinates) {
      last_good = stamp;
      // The clock estimate learns just from real-time fixes with coordinates that arrive through
      // the pump, because a sample needs a true arrival time to pair with the stamp.
      if (gparams().clock_measure_stream_log && L.pack_arrival_ms != 0) {
        time_sync().time_sync_sample(stamp, L.pack_arrival_ms);
        time_sync().stamp_delay_update(stamp_datetime(stamp));
      }
    }
  }
  // A tarnex modem's positions are written with its item (below).
  if (!tarnex) insert(make_log_record(kLineStream, code, t, r));
  // Output flags are rebuilt from the record's bits, with bit 0 always set. Example: flags 0x81
  // and angle word 0x1000 give 1 + 2 + 4 + 8 = 15; an ext2_unavailable of 5 adds 5 << 4 = 80,
  // making 95.
  int32_t flags = 1;
  if (no_coordinates) flags += 2;
  if (r.flags & 0x80) flags += 4;
  if (r.yaw_and_flags & 0x1000) flags += 8;
  if (r.ext2_present) flags += (r.ext2_unavailable & 7) << 4;
  // This gate holds back the outputs and position windows alone; the log record above has been
  // written regardless.
  if (modem_position_usable(-1)) {
    rovik_output o;
    o.address = r.address;
    o.stamp = stamp;
    o.real_time = r.realtime_stamp != 0;
    o.x = r.x_mm / 1000.0, o.y = r.y_mm / 1000.0, o.z = r.z_mm / 1000.0;
    o.flags = flags;
    o.yaw = double(r.yaw_and_flags & 0x0FFF) / 10.0;
    // The velocity values are copied even when absent, so a reader has to test has_velocity first.
    // They keep the record's unit, unlike the position, which is divided by 1000.
    o.has_velocity = r.ext1_present != 0;
    o.vx = r.ext1_mm[0], o.vy = r.ext1_mm[1], o.vz = r.ext1_mm[2];
    live_links().outputs->output_rovik_position(o);
    // The outputs also receive fixes without coordinates, marked by flag 2; the position windows
    // get none of those.
    if (!no_coordinates) live_links().position_windows->rovik_position(r.address, o.x, o.y, o.z);
  }
  // For a tarnex main unit this call writes the log record too, so without a map view the position
  // is not logged. It needs the t replaced above, not the caller's.
  if (tarnex && live_links().map->view_exists()) tarnex_rovik_position(t, code, r);
  return r.address;
}

// Each beacon becomes a log record of its own with the shared time and code. A count above 16 is
// cut to 16, and zero writes nothing.
void log_beacon_positions(double t, uint16_t code, const beacons_coordinates& r) {
  const int count = std::min<int>(r.count, 16);
  for (int i = 0; i < count; ++i) insert(make_log_record(kLineStream, code, t, r.beacons[i]));
}

void raw_distances_to_table(const raw_distances& r) {
  if (gparams().us_table_from_stream == 0 || r.address == 0) return;
  std::vector<distance_pair> pairs;
  const int count = std::min<int>(r.count, 16);
  for (int i = 0; i < count; ++i) {
    const raw_distance& e = r.distances[i];
    // Skips unused entries (address 0), entries with flag bit 0 set and distances of zero or less,
    // so the table gets no placeholder values.
    if (e.address == 0 || (e.flags & 1) || e.distance_mm <= 0) continue;
    pairs.push_back({e.address, r.address, float(e.distance_mm)});
  }
  // A record without a single valid distance leaves the table untouched instead of storing an
  // empty pack.
  if (!pairs.empty()) relay().links->store_distance_pack(pairs);
}

void log_raw_distances(double t, uint16_t code, const raw_distances& r) {
  live_links().assistant->feed_distances(r);
  // The data outputs take the distances from the table's pack, once per mobile beacon.
  raw_distances_to_table(r);
  // Logged whole, including the entries the table refused, and also when the table setting is off.
  insert(make_log_record(kLineStream, code, t, r));
}

void log_raw_imu(double t, uint16_t code, const raw_imu& r) {
  insert(make_log_record(kLineStream, code, t, r));
  imu_output o;
  o.address = r.address;
  o.stamp = int64_t(r.timestamp_ms);
  o.real_time = r.realtime_stamp != 0;
  // The nine raw values lie in threes: accelerometer at 0 to 2, gyroscope at 3 to 5, compass at 6
  // to 8, all unscaled.
  for (int i = 0; i < 3; ++i) {
    o.raw[i] = r.accel[i];
    o.raw[3 + i] = r.gyro[i];
    o.raw[6 + i] = r.compass[i];
  }
  live_links().outputs->output_imu(o);
}

namespace {

// A usable ultrasound fix to the track curves, with its arrival on the fusion clock.
void record_us_fix(int32_t address, int64_t stamp, int32_t x_mm, int32_t y_mm, int32_t z_mm) {
  // The arrival time sits between y and z in this call, so the coordinates are not three
  // neighbouring arguments.
  track_curve_record_us_fix(address, stamp, x_mm / 1000.0, y_mm / 1000.0, time_sync().fusion_clock_at(0),
                            z_mm / 1000.0);
}

// Real-time frames with a position go to the track curves: received ones as real frames,
// restored ones (origin 1) as filled frames.
void record_fusion_frame(const processed_imu& f, int32_t origin) {
  const int64_t stamp = int64_t(f.timestamp_ms);
  const double x = f.x_mm / 1000.0, y = f.y_mm / 1000.0, z = f.z_mm / 1000.0;
  const double vx = f.velocity_mm_s[0] / 1000.0, vy = f.velocity_mm_s[1] / 1000.0;
  if (origin == 0) {
    // Flag 0x10 means there is no heading. Otherwise the word is read as signed 16-bit tenths of a
    // degree: 65526 becomes -10, or -1.0 degree.
    const int32_t heading = (f.fusion_flags & 0x10) ? kHeadingAbsent : int32_t(int16_t(f.heading_tenths_deg));
    track_curve_record_frame(f.address, stamp, x, y, vx, vy, heading, z);
  } else if (origin == 1) {
    // A filled frame is recorded without a heading. An origin other than 0 or 1 records nothing.
    track_curve_record_filled_frame(f.address, stamp, x, y, vx, vy, z);
  }
}

}  // namespace

void log_imu_fusion(double t, uint16_t code, const processed_imu& f, int32_t origin, int64_t arrival_ms,
                    int64_t stamp, int32_t guard) {
  log_record rec = make_log_record(kLineStream, code, t, f);
  // These four values are not part of the frame's own bytes, so they travel beside the data in the
  // record.
  rec.origin = origin;
  rec.arrival_ms = arrival_ms;
  rec.stamp = stamp;
  rec.guard = guard;
  insert(std::move(rec));
  // Restored frames are kept out of the clock estimate, since they were not received at a moment
  // that could be compared with their stamp. Flag bit 0 excludes frames without a position.
  if (f.realtime_stamp && !(f.fusion_flags & 1) && origin == 0)
    time_sync().fusion_sync_sample(int64_t(f.timestamp_ms), arrival_ms);
  if (f.realtime_stamp && !(f.fusion_flags & 1)) record_fusion_frame(f, origin);
  // The assistant and the outputs get every frame, also those that the two tests above turned
  // away.
  live_links().assistant->feed_position(f);
  imu_output o;
  o.address = f.address;
  o.stamp = int64_t(f.timestamp_ms);
  o.real_time = f.realtime_stamp != 0;
  // Tells the output that the position, quaternion, velocity and acceleration fields are filled
  // and that the raw array is not.
  o.fused = true;
  o.position_mm[0] = f.x_mm, o.position_mm[1] = f.y_mm, o.position_mm[2] = f.z_mm;
  std::copy_n(f.quaternion, 4, o.quaternion);
  std::copy_n(f.velocity_mm_s, 3, o.velocity);
  std::copy_n(f.accel_mm_s2, 3, o.accel);
  live_links().outputs->output_imu(o);
}

void log_telemetry(double t, uint16_t code, const telemetry& r) {
  insert(make_log_record(kLineStream, code, t, r));
  live_links().outputs->output_telemetry(r.address, r.supply_mv, r.rssi_dbm);
}

void log_rhu_telemetry(double t, uint16_t code, const rhu_telemetry& r) {
  insert(make_log_record(kLineStream, code, t, r));
}

// t may be the time of the last position rather than of this record; the status window gets the
// same time as the log line.
void log_quality(double t, uint16_t code, const quality& r) {
  insert(make_log_record(kLineStream, code, t, r));
  live_links().status_windows->rovik_status(r.address, t, r.value_4);
}

// The last byte is the address and the rest is the sentence. Bytes below 32 are left out, so a
// closing CR LF can't break the log line; "$G", CR, LF and 5 give the text "$G" and code 5.
void log_nmea(double t, const uint8_t* p, int n) {
  if (n < 2) return;
  log_record r;
  r.line_type = kLineNmea;
  r.code = p[n - 1];  // the address
  r.time = t;
  for (int i = 0; i < n - 1; ++i)
    if (p[i] >= 32) r.text.push_back(char(p[i]));
  insert(std::move(r));
}

// Keeps the bytes twice: raw in data and as decimal text, so 1, 0, 255 reads "1,0,255".
void log_debug_bytes(double t, const uint8_t* p, int n) {
  if (n < 2) return;
  log_record r;
  r.line_type = kLineDebugBytes;
  r.time = t;
  for (int i = 0; i < n; ++i) {
    if (i) r.text += ",";
    r.text += std::to_string(p[i]);
  }
  r.data.assign(p, p + n);
  live_links().log->insert_debug(std::move(r));
  // Arms log_empty_record, which writes one separator however many debug records came before it.
  loggers().debug_separator_pending = true;
}

void log_rtp_rovik(double when, uint8_t address, int32_t second_source, double x, double y, double z) {
  const double xyz[3] = {x, y, z};
  log_record r = make_log_record(kLineRtpRovik, address, when, xyz);
  // The origin field carries the source mark here: any nonzero second_source is stored as 1.
  r.origin = second_source ? 1 : 0;
  insert(std::move(r));
}

void log_user_payload(double t, uint8_t address, const uint8_t* area, int capacity, int start, int length) {
  if (!area || start < 0 || length <= 0 || start >= capacity) return;
  // Cuts the length to what lies inside the area: capacity 100, start 90 and length 20 leave 10
  // bytes. Subtracting instead of adding start and length avoids an overflow with a huge length.
  const int n = std::min(length, capacity - start);
  log_record r = payload_record(kLineUserPayload, address, t, area + start, n);
  insert(std::move(r));
}

void log_empty_record() {
  logger_state& L = loggers();
  if (!L.debug_separator_pending) return;
  // Cleared before the insert, so repeated calls write nothing until another debug record arrives.
  L.debug_separator_pending = false;
  log_record r;
  r.line_type = kLineEmpty;
  r.time = live_now();
  live_links().log->insert_debug(std::move(r));
}

void log_network_status(double t, const uint8_t* p, int n) {
  if (n < 70 || !robots_list()) return;
  log_record r = payload_record(kLineNetworkStatus, tessaro::load_le<int16_t>(p), t, p, n);
  // The name field ends at byte 35 even without a zero byte, so a full 32-byte name doesn't run on
  // into the address.
  r.text = text_to_zero(p, 3, std::min(n, 35)) + "," + text_to_zero(p, 35, n);
  insert(std::move(r));
}

void log_network_status_texts(double t, int16_t rssi, uint8_t flags, const std::string& name,
                              const std::string& address) {
  // The line's byte image: the name from byte 3 and the address from byte 35, each ended by
  // a zero byte, at least the 70 bytes the line needs.
  constexpr size_t kAddressAt = 35;
  // A 15-character address needs 35 + 15 + 1 = 51 bytes and gets the minimum of 70; one of 40
  // characters gets 76. The extra byte is the address's closing zero.
  std::vector<uint8_t> p(std::max<size_t>(70, kAddressAt + address.size() + 1), 0);
  tessaro::store_le<int16_t>(p.data(), rssi);
  p[2] = flags;
  // A longer name is cut to 32 bytes. At exactly 32 no zero follows it, and the reader's stop at
  // byte 35 ends it.
  std::memcpy(p.data() + 3, name.data(), std::min(name.size(), kAddressAt - 3));
  std::memcpy(p.data() + kAddressAt, address.data(), address.size());
  // Going through the byte form gives this line the same layout and checks as one from the modem,
  // including that nothing is written without a device list.
  log_network_status(t, p.data(), int(p.size()));
}

void log_network_status2(double t, const uint8_t* p, int n) {
  if (n < 20) return;
  // The modem's scan result stays on device 0, where the test bench reads it.
  if (trobots_list* list = robots_list(); list && list->device0()) {
    trobot_vodudoduz_parameters& d0 = *list->device0();
    d0.wifi_scan_found = (p[2] & 1) != 0;
    d0.wifi_scan_rssi = tessaro::load_le<int16_t>(p);
    // The kept name is limited to 255 characters; the log text below takes all the payload holds.
    d0.wifi_scan_name = text_to_zero(p, 3, std::min(n, 3 + 255));
  }
  log_record r = payload_record(kLineNetworkStatus2, tessaro::load_le<int16_t>(p), t, p, n);
  r.text = text_to_zero(p, 3, n);
  insert(std::move(r));
}

namespace {

// The map window's own message slots of the modem's general events (the stream errors
// have 300, the devices their addresses).
constexpr int32_t kSuperMapUploadSlot = 301;
constexpr int32_t kCalibrationClearedSlot = 302;
constexpr int32_t kAnotherModemSlot = 303;

// What a general event of the modem does (event bytes 1 to 6 at p[1..6]); only while the
// device list has its unit on the main port.
void general_event_action(uint8_t code, const uint8_t* p) {
  // Reads up to p[6] without a length check, so the caller must have made sure of at least 7
  // bytes.
  trobots_list* list = robots_list();
  if (!list || !list->device0()) return;
  live_map& map = *live_links().map;
  live_messages& messages = *live_links().messages;
  switch (code) {
    case 2: {
      // Example: bytes 1 to 4 of 40, 0, 12, 3 read "Super-map loading to n12: 40%.  Status=3". A
      // byte 2 of 1 means finished, and the percentage and status are then ignored.
      const std::string to = std::to_string(p[3]);
      const std::string text = p[2] == 1 ? "Super-map successfully loaded to n" + to
                                         : "Super-map loading to n" + to + ": " + std::to_string(p[1]) +
                                               "%.  Status=" + std::to_string(p[4]);
      messages.post_message(message_list::info, kSuperMapUploadSlot, text, 5, kInfoColour);
      break;
    }
    case 3:
      messages.post_message(message_list::left, kCalibrationClearedSlot, "Map changed. Calibration was cleared.", 10,
                       kWarningColour);
      map.calibration_cleared("Map changed. Calibration was cleared.", 10);
      break;
    case 4:
      // The rate is low byte first: 160 and 0 give 16.0, 44 and 1 give 300 / 10 = 30.0.
      map.mark_repaint();
      // Bytes 5 and 6: the mobile beacons' rate in tenths of a hertz.
      live_links().readouts->set_rovik_rate(float((p[5] + 256 * p[6]) / 10.0));
      break;
    case 5:
      messages.post_message(message_list::left, kAnotherModemSlot,
                       "Another modem detected. Don't use multiple modems on the same radio channel.", 5, 0x0000FF);
      break;
    default: break;
  }
}

}  // namespace

void log_general_event(double t, const uint8_t* p, int n) {
  if (n < 8) return;
  const uint8_t code = p[0];
  // Codes 6 and 7 are diagnostics: they return before the action step, and their records keep the
  // payload from byte 0, unlike the six bytes taken for other codes.
  if (code == 6) {
    tr_timing_diag d;
    if (gparams().log_modem_time_diag && decode_tr_timing_diag(p, n, d))
      insert(payload_record(kLineGeneralEvent, code, t, p, n));
    return;
  }
  if (code == 7) {
    tr_defer_diag d;
    if (!decode_tr_defer_diag(p, n, d)) return;
    // The readback is stored whether or not the log setting is on; the setting decides just about
    // the log record.
    tr_defer_readback_store(d, t);
    if (gparams().log_modem_tr_defer) insert(payload_record(kLineGeneralEvent, code, t, p, n));
    return;
  }
  // Code 4 is accepted from 8 bytes on, while the other codes left here need 16.
  if (code != 4 && n < 16) return;
  // These events never reach the file (the line builder writes none): they act.
  insert(payload_record(kLineGeneralEvent, code, t, p + 1, 6));
  general_event_action(code, p);
}

void log_hubrex_telemetry(double t, const uint8_t* p, int n) {
  insert(payload_record(kLineHubrexTelemetry, 0, t, p, n));
  live_links().supermap->modem_status(p, n);
}

void log_tarnex_beacons_telemetry(double t, const uint8_t* p, int n) {
  // A short payload is still logged, with code 0 when it is empty; the readouts need four bytes.
  insert(payload_record(kLineTarnexTelemetry, n > 0 ? p[0] : 0, t, p, n));
  // Bytes 1 and 2 form an unsigned word, low byte first, and byte 3 is signed: 200 is passed on as
  // -56.
  if (n >= 4) live_links().readouts->set_item_telemetry(p[0], uint16_t(p[2] * 256 + p[1]), int8_t(p[3]));
}

namespace {
// A device found again has its radio register blocks read again: deferred while a mobile
// beacon's stream is live, at once in the older mode.
void reread_found_again(int address) {
  const global_params& g = gparams();
  comeback_device_reads& reads = *comeback_reads();
  if (g.comeback_reread_mode == 1) {
    // Configured on every event, so a changed quiet time applies from the next device found.
    comeback().configure(1, g.comeback_reread_quiet_s);
    comeback().on_found_again(address, datetime_now_ms(), &reads, live_links().journal);
  } else {
    reads.start(address, datetime_now_ms());
  }
}
}  // namespace

void log_beacon_event(double t, const uint8_t* p, int n) {
  if (n < 2) return;
  const int address = p[0];
  const int event = p[1];
  // Logged before the switch, so an unknown event or one too short for its case still leaves a
  // record.
  insert(payload_record(kLineBeaconEvent, event, t, p, n));
  const std::string dev = "DEV n" + std::to_string(address);
  const std::string beacon = "Beacon n" + std::to_string(address);
  live_messages& messages = *live_links().messages;
  logger_state& L = loggers();
  switch (event) {
    case 1:
      journal(dev + " LOST (modem stream event: no answer on the radio)");
      messages.post_message(message_list::left, address, beacon + " lost", 5, kWarningColour);
      break;
    case 2:
      journal(dev + " FOUND again (modem stream event: re-registered)");
      live_links().reregistration->device_reregistered(address);
      messages.post_message(message_list::info, address, beacon + " found again", 5, kInfoColour);
      reread_found_again(address);
      break;
    case 4: {
      // Two leading bytes and four unit ids of three bytes make 14.
      if (n < 14) break;
      // The units heard on the address: the record keeps them for its button and hint.
      if (trobots_list* devices = robots_list())
        if (trobot_vodudoduz_parameters* d = devices->device(address)) {
          for (size_t i = 0; i < d->other_units.size(); ++i) std::memcpy(d->other_units[i].data(), p + 2 + 3 * i, 3);
          d->update_button();
        }
      std::string list;
      for (int i = 0; i < 4; ++i) {
        const uint8_t* id = p + 2 + 3 * i;
        // An id of three zero bytes is an empty place. Skipping it makes the text list just the
        // units heard, which is also what the repeat test compares.
        if (!id[0] && !id[1] && !id[2]) continue;
        if (!list.empty()) list += " ";
        list += hex6(id);
      }
      const double now = live_now();
      // The same list is journaled at most once in 60 seconds; times are in days, hence the factor
      // 86400. A changed list passes at once, and a stored time of 0 means nothing was reported
      // yet. The device record above is refreshed even for a repeat.
      if (list == L.duplicate_list[size_t(address)] && L.duplicate_time[size_t(address)] != 0 &&
          (now - L.duplicate_time[size_t(address)]) * 86400.0 < 60.0)
        break;
      // A suppressed repeat doesn't get here, so the minute counts from the last journaled report
      // and a steady condition shows up again after it.
      L.duplicate_list[size_t(address)] = list;
      L.duplicate_time[size_t(address)] = now;
      journal(dev + " DUPLICATED-ADDRESS report, unit CPU ids on air: [" + list +
              "] (the registered unit may have just switched - shows as a blink)");
      break;
    }
    case 5:
      // Byte 2: the level the modem heard it at, dBm.
      if (n >= 3) live_links().pack_windows->beacon_found(address, int8_t(p[2]));
      break;
    case 10: {
      if (n < 6) break;
      const int counter = p[3];
      // The first counter heard is just a baseline, as it may count resets from before this run.
      // Example: 7, 7, 8 reports one reset, at the 8.
      if (!L.reset_seen[size_t(address)]) {
        L.reset_seen[size_t(address)] = true;
        L.reset_counter[size_t(address)] = counter;
        break;
      }
      // Compared for difference, not for growth, so a wrap from 255 to 0 also counts as a reset.
      if (L.reset_counter[size_t(address)] == counter) break;
      L.reset_counter[size_t(address)] = counter;
      events_logger().log_beacon_reset(address, p[2], counter, p[5], p[4]);
      reset_tracking().on_device_event(address);
      journal(dev + " RESET reported (reason code=" + std::to_string(p[2]) + " cnt=" +
              std::to_string(counter) + " src2=" + std::to_string(p[5]) + " cnt2=" +
              std::to_string(p[4]) + ")");
      break;
    }
    case 11: {
      // The event is accepted with two bytes, so the attempt number may be absent and is then
      // shown as "?".
      const std::string attempt = n >= 3 ? std::to_string(p[2]) : "?";
      journal(dev + " SEARCH attempt " + attempt + " (modem wake tail)");
      messages.post_message(message_list::left, address, beacon + ": modem searching, attempt " + attempt, 5,
                       kWarningColour);
      break;
    }
    default:
      break;
  }
}

void apply_position_report(const uint8_t* p, int n) {
  if (n < 8) return;
  // The x, y, z words reach byte 12: a shorter payload's missing bytes count as zero.
  uint8_t b[13] = {};
  // At most 13 bytes are copied, which keeps a longer payload inside the buffer. The coordinates
  // are signed millimetres at bytes 1, 5 and 9, passed on in metres.
  std::memcpy(b, p, size_t(std::min(n, 13)));
  live_links().map->apply_position_report(b[0], tessaro::load_le<int32_t>(b + 1) / 1000.0,
                                          tessaro::load_le<int32_t>(b + 5) / 1000.0, tessaro::load_le<int32_t>(b + 9) / 1000.0);
}

void log_pack_stream_packet(double t, const uint8_t* p, int n) {
  // The code sits in bytes 2 and 3, low byte first: 0x81, 0x00 is 129. The parser is given one
  // byte less than the payload, and a packet it doesn't accept is dropped without a log record.
  if (n < 4 || p[0] != 0xFF || p[1] != 0x47) return;
  const uint16_t code = tessaro::load_le<uint16_t>(p + 2);
  const void* rec = parse_streaming_packet(code, p, n - 1);
  if (!rec) return;
  // The record is copied at once: the library's next decode of that type overwrites it.
  auto as = [rec](auto record) {
    // The argument serves just to name the type, and its size sets how much is copied. Each case
    // must therefore name the record type the parser returns for that code.
    std::memcpy(&record, rec, sizeof record);
    return record;
  };
  switch (code) {
    case 2:
    case 18: log_beacon_positions(t, code, as(beacons_coordinates{})); break;
    case 3:
    case 131: log_raw_imu(t, code, as(raw_imu{})); break;
    case 4:
    case 132: log_raw_distances(t, code, as(raw_distances{})); break;
    case 5:
    case 133: log_imu_fusion(t, code, as(processed_imu{}), 0, 0, 0, -1); break;
    case 6: log_telemetry(t, code, as(telemetry{})); break;
    case 7:
      // A tarnex quality record follows its position in the pack, so it takes that position's time
      // and the two log lines match.
      if (main_unit_is_tarnex() && last_position_time() != 0) t = last_position_time();
      log_quality(t, code, as(quality{}));
      break;
    case 1:
    case 17: log_rovik_position(t, code, as(rovik_coordinates{})); break;
    case 129: {
      const rovik_coordinates r = as(rovik_coordinates{});
      // The copy is used three times here, and the relay gets the record even when the logger
      // dropped it as stale.
      log_rovik_position(t, code, r);
      relay().rhu_feed_send(r);
      // A stale drop can only hit a record without coordinates, which this test excludes as well,
      // so the result of log_rovik_position needs no check.
      if (r.timestamp_ms != 0 && !(r.flags & 1) && modem_position_usable(-1))
        record_us_fix(r.address, int64_t(r.timestamp_ms), r.x_mm, r.y_mm, r.z_mm);
      break;
    }
    default: break;
  }
}

void log_map_file_link() {
  const std::string name = live_links().map_files->current_map_file().substr(0, 255);
  logger_state& L = loggers();
  // Prevents a second link line for the same map while the linked name stands.
  if (name.empty() || name == L.last_linked_map_file) return;
  L.last_linked_map_file = name;
  // The two names are separate so that clearing the linked one alone brings a new link line
  // without another split. With A linked and then cleared, A is linked again in the same file,
  // while B splits first.
  if (name != L.last_split_map_file) {
    L.last_split_map_file = name;
    live_links().log->split();
  }
  log_record r;
  r.line_type = kLineMapFileLink;
  r.time = live_now();
  r.text = name;
  insert(std::move(r));
}

void log_floorplan_file_link(int32_t floor, const std::string& file, float shift_x, float shift_y, float scale) {
  log_record r;
  r.line_type = kLineFloorplanLink;
  r.code = floor;
  r.time = live_now();
  r.text = file.substr(0, 255);
  // The picture's placement goes into data as 12 raw bytes: shift x, shift y, scale.
  const float values[3] = {shift_x, shift_y, scale};
  const auto* p = reinterpret_cast<const uint8_t*>(values);
  r.data.assign(p, p + sizeof values);
  insert(std::move(r));
}

void check_map_link_due() {
  logger_state& L = loggers();
  if (L.map_link_due == 0 || live_now() <= L.map_link_due) return;
  // Cleared before the call, so a due time set while the link is being written is not lost.
  L.map_link_due = 0;
  log_map_file_link();
}

void set_map_link_due_in_a_second() { loggers().map_link_due = live_now() + 1.0 / 86400.0; }

namespace {

// The two sizes must stay different, because pass_timing_item also uses the size to choose the
// window call.
constexpr int kPlanTimingBytes = 97, kNiaTimingBytes = 98;

// The modem's timing items reach the time-reset timing window only in the admin interface
// mode and while the window is shown; a short item is dropped rather than read past its end.
void pass_timing_item(const uint8_t* payload, int n, int size) {
  live_tr_timings& w = *live_links().tr_timings;
  if (n < size || get_interface_mode() != 2 || !w.window_shown()) return;
  if (size == kPlanTimingBytes)
    w.plan_timing(payload);
  else
    w.nia_timing(payload);
}

}  // namespace

void log_stream_records_pump(const stream_log* slots, int count) {
  logger_state& L = loggers();
  // A handler that leads back here must not process records inside another run, so the nested call
  // returns and leaves the outer run's state alone.
  if (L.pump_running || !slots) return;
  struct running {
    logger_state& L;
    // Runs on every way out, including an exception; otherwise pump_running would stay set and
    // block all later packs.
    ~running() {
      L.pack_arrival_ms = 0;
      L.pump_running = false;
    }
  } guard{L};
  L.pump_running = true;
  // Taken once, so all records of the pack share one arrival time.
  L.pack_arrival_ms = pc_clock_ms();
  check_map_link_due();
  for (int s = 0; s < count; ++s) {
    const stream_log& slot = slots[s];
    const int records = std::min<int>(slot.entry_count, kPumpRecordsPerSlot);
    for (int k = 0; k < records; ++k) {
      const stream_log_entry& e = slot.entries[k];
      const int n = e.length;
      // An empty or oversized record is skipped alone; the rest of the slot is still handled.
      if (n < 1 || n > kPumpPayloadMax) continue;
      // The slot's first record syncs the clock before its own time is converted, and those after
      // it in the slot rely on the same sync.
      if (k == 0) device_clock().sync(slot.long0);
      // The raw packet goes out before the dispatch, so the outputs also see kinds that are not
      // handled below.
      live_links().outputs->output_stream_packet(e.payload, n);
      const double t = device_clock().to_datetime(e.time);
      switch (e.kind) {
        case ')': log_pack_stream_packet(t, e.payload, n); break;
        case '*': log_nmea(t, e.payload, n); break;
        case '-': log_debug_bytes(t, e.payload, n); break;
        case '.': log_network_status(t, e.payload, n); break;
        case '2': log_hubrex_telemetry(t, e.payload, n); break;
        case '3': log_beacon_event(t, e.payload, n); break;
        case '4': log_network_status2(t, e.payload, n); break;
        case '5': log_general_event(t, e.payload, n); break;
        case '7': log_tarnex_beacons_telemetry(t, e.payload, n); break;
        case ':':
          if (n >= kAiFrameMin) live_links().pack_windows->ai_oscill_frame(e.payload, n);
          break;
        case ';':
          if (n >= kAiFrameMin) live_links().pack_windows->ai_track_frame(e.payload, n);
          break;
        // Takes no time and writes no log record: the report only moves the map.
        case '<': apply_position_report(e.payload, n); break;
        case '/': pass_timing_item(e.payload, n, kPlanTimingBytes); break;
        case '0': pass_timing_item(e.payload, n, kNiaTimingBytes); break;
        default: break;  // unknown kinds
      }
    }
  }
}

void own_fix_distributor::distribute_own_fix(const own_fix& f) {
  if (f.address < 1) return;
  const bool usable = fix_flags_usable(f.fix_flags);
  // The map gets unusable fixes too, whereas the track curves and position windows below get just
  // the usable ones.
  live_links().map->apply_own_fix(f);
  rovik_output o;
  o.address = f.address;
  o.stamp = f.stamp;
  o.real_time = true;
  o.x = f.x / 1000.0, o.y = f.y / 1000.0, o.z = f.z / 1000.0;
  // 3 is bit 0 plus the no-coordinates bit 2, the same coding log_rovik_position gives the
  // outputs.
  o.flags = usable ? 1 : 3;
  live_links().outputs->output_rovik_position(o);
  if (usable) record_us_fix(f.address, f.stamp, f.x, f.y, f.z);
  // The IMU log matches its samples with the fix as with a streamed position.
  rovik_coordinates r{};
  r.timestamp_ms = uint64_t(f.stamp);
  r.realtime_stamp = 1;
  r.x_mm = f.x, r.y_mm = f.y, r.z_mm = f.z;
  r.flags = usable ? 0 : 1;
  r.address = uint8_t(f.address);
  r.yaw_and_flags = kOwnFixAngleWord;
  // Unusable fixes are passed as well, marked by flag bit 0. The record is built here just for
  // this call and isn't written to the stream log.
  live_links().imu_log->add_position_fix(r);
  if (usable) live_links().position_windows->rovik_position(f.address, o.x, o.y, o.z);
}

}  // namespace vz
