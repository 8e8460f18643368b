// The loggers: one function per kind of event or stream record through which it reaches
// the CSV log. Each builds the record with its record time, hands it to the log cache and
// does what else goes with the data at that moment (the map item, the data outputs). The
// stream-record pump takes the records a modem returns in a coordinates pack or state-data
// answer and dispatches each by its kind character. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "live/stream/fix_rate.h"
#include "tessaro.h"

namespace vz {

// Line types of the CSV log that the loggers write.
constexpr int32_t kLineStream = 41;
constexpr int32_t kLineNmea = 42;
constexpr int32_t kLineDebugBytes = 45;
constexpr int32_t kLineNetworkStatus = 46;
constexpr int32_t kLineHubrexTelemetry = 50;
constexpr int32_t kLineBeaconEvent = 51;
constexpr int32_t kLineNetworkStatus2 = 52;
constexpr int32_t kLineGeneralEvent = 53;
constexpr int32_t kLineRovikLog = 54;
constexpr int32_t kLineTarnexTelemetry = 55;
constexpr int32_t kLineFusionNiaDebug = 153;
constexpr int32_t kLineFusionIaDebug = 154;
constexpr int32_t kLineFusionHf = 155;
constexpr int32_t kLineEmpty = 255;

// The most records a pack slot carries and the largest payload of one.
constexpr int kPumpRecordsPerSlot = 16;
constexpr int kPumpPayloadMax = 128;

// Positions, beacons and inertial records (line type 41, the stream code as the code).
// log_rovik_position answers the record's address, or -1 when the record was dropped as
// stale (a real-time record without coordinates older than the address's last good one).
int32_t log_rovik_position(double t, uint16_t code, const rovik_coordinates& r);
void log_beacon_positions(double t, uint16_t code, const beacons_coordinates& r);
void log_raw_distances(double t, uint16_t code, const raw_distances& r);
// The valid distances of a mobile beacon's record into the distance table as one pack.
void raw_distances_to_table(const raw_distances& r);
void log_raw_imu(double t, uint16_t code, const raw_imu& r);
void log_imu_fusion(double t, uint16_t code, const processed_imu& r, int32_t origin,
                    int64_t arrival_ms, int64_t stamp, int32_t guard);
void log_telemetry(double t, uint16_t code, const telemetry& r);
void log_rhu_telemetry(double t, uint16_t code, const rhu_telemetry& r);
void log_quality(double t, uint16_t code, const quality& r);

// The pack kinds (payload and its length n).
void log_pack_stream_packet(double t, const uint8_t* payload, int n);
void log_nmea(double t, const uint8_t* payload, int n);
void log_debug_bytes(double t, const uint8_t* payload, int n);
void log_network_status(double t, const uint8_t* payload, int n);
void log_network_status2(double t, const uint8_t* payload, int n);
// The same Wi-Fi status line from its values, as a robot's payload reports them: the network
// name keeps the 32 bytes its place in the line holds, the address text is kept whole.
void log_network_status_texts(double t, int16_t rssi, uint8_t flags, const std::string& name,
                              const std::string& address);
void log_general_event(double t, const uint8_t* payload, int n);
void log_hubrex_telemetry(double t, const uint8_t* payload, int n);
void log_beacon_event(double t, const uint8_t* payload, int n);
void log_tarnex_beacons_telemetry(double t, const uint8_t* payload, int n);
void apply_position_report(const uint8_t* payload, int n);
// A user payload record (line 43): the sender's address and length bytes of the area from
// start; bytes past the area's capacity are not read.
void log_user_payload(double t, uint8_t address, const uint8_t* area, int capacity, int start, int length);
// One separator into the debugging log after a run of debug records (a failed request).
void log_empty_record();
// One point of a real-time player's smoothed track (line 44); `when` is a day-based
// date-time, second_source marks the key's second source of positions.
void log_rtp_rovik(double when, uint8_t address, int32_t second_source, double x, double y, double z);

// The link of the current map file (line 1): a map file other than the one that last split
// the stream log starts a new file first.
void log_map_file_link();
// The link of one floor plan of the saved map (line 2): floor id, picture file, shift (m)
// and scale (pixels per metre).
void log_floorplan_file_link(int32_t floor, const std::string& file, float shift_x, float shift_y, float scale);
// Writes the link once the time set by a new stream log file has passed.
void check_map_link_due();
// A new stream log file asks for the link one second after it was created.
void set_map_link_due_in_a_second();

// The pump: slots of up to 16 records each; a nested call returns at once.
void log_stream_records_pump(const stream_log* slots, int count);

// An own fix of a mobile beacon: to the map and the outputs, without a log record.
class own_fix_distributor : public own_fix_consumer {
 public:
  void distribute_own_fix(const own_fix& fix) override;
};

// The state of the loggers: the pump's arrival time (Unix ms while it runs, else 0), the
// last good real-time stamp of each address, the memories of the device events.
struct logger_state {
  int64_t pack_arrival_ms = 0;
  bool pump_running = false;
  std::array<int64_t, 256> last_good_stamp{};
  std::array<bool, 256> reset_seen{};
  std::array<int32_t, 256> reset_counter{};
  std::array<std::string, 256> duplicate_list;
  std::array<double, 256> duplicate_time{};
  bool debug_separator_pending = false;
  double map_link_due = 0;           // date-time; 0 = none
  std::string last_linked_map_file;  // cleared at every open of the stream log
  std::string last_split_map_file;   // never cleared
};
logger_state& loggers();
void reset_loggers();

}  // namespace vz
