// The events log: a day file of system events in the "events" folder (start and close,
// devices put to sleep, woken, reset or changing status, telemetry samples, the PC's power
// state and processor load, Internet reachability). Every line is appended and the file
// closed again, so each line is on disk when the call returns.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vz {

// The host of the Internet reachability test; part of the "ping" event's name.
constexpr const char* kReachabilityHost = "1.1.1.1";

// Processor times in 100-ns units: the whole machine (all cores) and this process.
struct cpu_times {
  bool system_ok = false;
  uint64_t total = 0;  // busy plus idle
  uint64_t idle = 0;
  bool process_ok = false;
  uint64_t process_kernel = 0;
  uint64_t process_user = 0;
  int32_t cores = 0;  // the machine's cores; 0 when unknown
};

// The power supply as the events log reports it.
struct power_status {
  uint8_t line_status = 255;   // 0 no AC, 1 AC, other: unknown
  uint8_t battery_flag = 255;  // 8 charging, 128 no system battery
  uint8_t percent = 255;       // 255 unknown
};

class events_log {
 public:
  events_log();

  bool log_event(const std::string& event, const std::string& detail);
  bool log_device_waking(int32_t address);
  bool log_device_send_to_sleep(int32_t address);
  bool log_device_removed(int32_t address);
  bool log_beacon_reset(int32_t address, int32_t reason, int32_t count, int32_t second_source,
                        int32_t second_count);
  bool log_device_status(int32_t address, const std::string& first, const std::string& second,
                         bool sleeping);
  bool log_telemetry_event(int32_t address, int32_t rssi_dbm, double voltage, uint32_t uptime_s,
                           bool is_modem, const std::string& name);
  bool log_no_telemetry(int32_t address);
  bool log_usb_device_reboot(const std::string& first, const std::string& second);
  bool log_ping(bool succeeded, int32_t milliseconds);
  bool log_program_closed();

  // The subscriber's tick: the start line once, the load and power lines every tenth tick.
  void tick();
  // Sets every address's telemetry time to now (start-up).
  void reset_times();

  std::function<double()> now;                      // day-based; local clock when empty
  std::function<cpu_times()> read_cpu;              // /proc when empty
  std::function<std::optional<power_status>()> read_power;  // sysfs when empty

 private:
  double clock() const;
  void write_cpu_load();
  void write_power();

  std::array<double, 256> telemetry_line_time_{};
  std::array<std::string, 256> last_status_{};
  cpu_times previous_{};
  bool first_tick_ = true;
  int32_t tick_count_ = 0;
};

events_log& events_logger();

// The file of the day that `days` falls in: events folder + "2024_03_05_events_log.csv".
std::string events_file_name(double days);
std::string power_status_detail(const power_status& p);
// The supply and battery state from a power_supply class folder; none when unreadable.
std::optional<power_status> read_power_status(const std::string& sysfs_root);
cpu_times read_cpu_times();

void log_event(const std::string& event, const std::string& detail);
void events_tick();  // subscriber 9
// Start times, then subscriber 9 "Events logger" on timer 1.
void events_log_init();

}  // namespace vz
