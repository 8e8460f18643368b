// The power monitor's run: the supply voltage of up to twenty devices over hours, a chart
// line each and a CSV line every 30 s, for battery and power-supply tests. The run goes on
// while its window is closed. Times are day-based date-times handed in by the caller, so
// the rules hold without a clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vz {

constexpr size_t kPowerMonitorMaxEntries = 20;

struct power_monitor_entry {
  uint8_t address = 0;
  float latest_volts = 0;  // 0 once written, until the next sample
};

// A point for the chart line of an entry: hours since the start, volts.
struct power_monitor_point {
  size_t entry = 0;
  double hours = 0;
  float volts = 0;
};

class tpower_monitor {
 public:
  // The devices to monitor, in list order (the unit on the main port, sleeping, inactive
  // and extension units already left out); the first twenty are taken. The CSV name takes
  // the next number of the program's run; the first write of the run starts the file.
  void begin_run(const std::vector<uint8_t>& addresses, double now, const std::string& folder,
                 const std::string& date_stamp);
  void set_running(bool on) { running_ = on; }
  bool running() const { return running_; }

  // A sample of the first entry with the address; nothing outside a run or for an
  // address without an entry.
  std::optional<power_monitor_point> add_voltage(uint8_t address, float volts, double now);

  // The CSV line for now (without its line end); every entry's latest voltage returns to
  // 0. column: the column separator as typed; decimal: the decimal separator's text (its
  // first character; an empty box keeps '.').
  std::string take_csv_line(double now, const std::string& column, const std::string& decimal);
  // Appends take_csv_line to the run's file (the run's first write replaces a file of that
  // name). False, with the line kept for nobody, when the file cannot be written.
  bool write_csv_line(double now, const std::string& column, const std::string& decimal);

  // The elapsed time of the run as the window shows it: "hh:mm:ss", with "N days, " in
  // front from one day on.
  std::string elapsed_text(double now) const;
  // The picture's file name, the counter then steps on.
  std::string next_picture_name(const std::string& folder, const std::string& date_stamp);

  const std::vector<power_monitor_entry>& entries() const { return entries_; }
  const std::string& csv_file_name() const { return csv_file_name_; }
  double start_time() const { return start_time_; }

 private:
  bool running_ = false;
  bool busy_ = false;
  bool new_log_ = false;
  double start_time_ = 0;
  std::vector<power_monitor_entry> entries_;
  std::string csv_file_name_;
  int32_t csv_counter_ = 0;
  int32_t picture_counter_ = 0;
};

// A voltage with two decimals and the given separator; eight decimals for a voltage that
// is not 0 but at most 0.00001 in magnitude, which two decimals would show as 0.
std::string power_monitor_volts_text(float volts, char decimal);

}  // namespace vz
