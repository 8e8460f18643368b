/*
 * Writes system events as lines of time stamp, event name and detail into a file chosen by the
 * day. The event methods all end in log_event, which opens, appends and closes the file for each
 * line. Two tables indexed by device address hold back repeated statuses and telemetry lines that
 * follow too soon. The timer subscriber set up by events_log_init drives tick(), which writes the
 * start line and periodically samples processor load and power. Load is computed from the growth
 * of counters since the previous sample, which is kept between calls.
 */
#include "base/logs/events_log.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/timers/action_timers.h"
#include "base/strings/short_text.h"
#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"

namespace vz {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Pads but never cuts: a longer text keeps its full length and widens its column.
std::string pad_right(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%.*f", decimals, v);
  return buf;
}

// The range matches the 256 entries of the per-address tables, so this check must come before
// indexing them.
bool valid_address(int32_t a) { return a >= 0 && a <= 255; }

// Returns the first line without its newline, so callers can compare it directly with "1" or
// "Mains"; a file that cannot be opened gives an empty string.
std::string read_line(const std::string& path) {
  std::ifstream f(path);
  std::string s;
  std::getline(f, s);
  return s;
}

}  // namespace

std::string events_file_name(double days) {
  // The date part of the stamp: 2024_03_05.
  return events_folder() + file_stamp_ms(days).substr(0, 10) + "_events_log.csv";
}

// The replaceable clock is still empty here, so the times come from the local clock; after setting
// another clock, call reset_times() again.
events_log::events_log() { reset_times(); }

double events_log::clock() const { return now ? now() : now_local_days(); }

// Afterwards an address gets no telemetry line until more than 10 seconds have passed, and no "no
// telemetry" line until more than 30 have.
void events_log::reset_times() { telemetry_line_time_.fill(clock()); }

bool events_log::log_event(const std::string& event, const std::string& detail) {
  const double t = clock();
  const std::string line = cut_text(file_stamp_ms(t) + "," + event + "," + detail) + "\r\n";
  // The name comes from the same t as the line, so the first event after midnight goes to the new
  // day's file without any state to reset.
  FILE* f = std::fopen(events_file_name(t).c_str(), "ab");
  if (!f) return false;
  const bool written = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // too, because buffered data may reach the disk only then.
  return std::fclose(f) == 0 && written;
}

bool events_log::log_device_waking(int32_t a) { return log_event("waking", std::to_string(a)); }
bool events_log::log_device_send_to_sleep(int32_t a) { return log_event("send to sleep", std::to_string(a)); }
bool events_log::log_device_removed(int32_t a) { return log_event("remove from network", std::to_string(a)); }

bool events_log::log_beacon_reset(int32_t address, int32_t reason, int32_t count,
                                  int32_t second_source, int32_t second_count) {
  return log_event("beacon reset", std::to_string(address) + ", " + std::to_string(reason) + ", " +
                                       std::to_string(count) + ", " + std::to_string(second_source) +
                                       ", " + std::to_string(second_count));
}

bool events_log::log_device_status(int32_t address, const std::string& first,
                                   const std::string& second, bool sleeping) {
  if (!valid_address(address)) return false;
  const std::string detail = std::to_string(address) + "," + first + "," + second + "," +
                             (sleeping ? "sleeping" : "not sleeping");
  std::string& last = last_status_[size_t(address)];
  // The whole detail is compared, so a change in either text or in the sleeping state makes a
  // line. The table starts empty, so the first status of an address is logged.
  if (detail == last) return false;
  last = detail;
  return log_event("status updated", detail);
}

bool events_log::log_telemetry_event(int32_t address, int32_t rssi_dbm, double voltage,
                                     uint32_t uptime_s, bool is_modem, const std::string& name) {
  if (!valid_address(address)) return false;
  const double t = clock();
  double& last = telemetry_line_time_[size_t(address)];
  // The clock counts days, hence the factor. The gap must exceed 10 seconds; samples arriving
  // sooner are dropped and leave the stored time alone.
  if ((t - last) * kSecondsPerDay <= 10.0) return false;
  last = t;
  const std::string who = !name.empty() ? name : is_modem ? "modem" : std::to_string(address);
  std::string detail = pad_right(who, 6) + ", " + pad_right(std::to_string(rssi_dbm), 4) + " dBm, " +
                       pad_right(fixed(voltage, 3), 6) + " V";
  // An uptime of 0 adds no column. 93784 s leaves 7384 s beyond the whole day, shown as 2:03:04.
  if (uptime_s != 0) {
    const uint32_t in_day = uptime_s % 86400;  // whole days are not shown
    char buf[32];
    std::snprintf(buf, sizeof(buf), ", %u:%02u:%02u", in_day / 3600, in_day / 60 % 60, in_day % 60);
    detail += buf;
  }
  return log_event("telemetry", detail);
}

bool events_log::log_no_telemetry(int32_t address) {
  if (!valid_address(address)) return false;
  const double t = clock();
  // Shared with log_telemetry_event: a written telemetry line restarts the 30 seconds, while a
  // sample dropped by the 10-second limit does not. The line written here moves the time as well,
  // which spaces its own repeats.
  double& last = telemetry_line_time_[size_t(address)];
  if ((t - last) * kSecondsPerDay <= 30.0) return false;
  last = t;
  return log_event("no telemetry", std::to_string(address));
}

bool events_log::log_usb_device_reboot(const std::string& first, const std::string& second) {
  return log_event("usb device reboot", first + "," + second);
}

bool events_log::log_ping(bool succeeded, int32_t milliseconds) {
  return log_event(std::string("ping ") + kReachabilityHost,
                   succeeded ? std::to_string(milliseconds) + " ms" : "ping failed");
}

bool events_log::log_program_closed() { return log_event("vodudoduz closed", ""); }

void events_log::tick() {
  // The start line waits for the first tick instead of being written by events_log_init, and it is
  // attempted once, whatever the result.
  if (first_tick_) {
    log_event("vodudoduz started", "");
    first_tick_ = false;
  }
  if (++tick_count_ >= 10) {
    tick_count_ = 0;
    write_cpu_load();
    write_power();
  }
}

// Load is the non-idle part of the growth in machine time: total up by 8000 and idle by 6000 gives
// 25.0 %. With the /proc counters the first sample is compared with zeros and so shows the average
// since boot.
void events_log::write_cpu_load() {
  cpu_times c = read_cpu ? read_cpu() : read_cpu_times();
  // previous_ stays untouched, so the next good reading covers the longer interval.
  if (!c.system_ok) return;
  // Zeros mark a missing process reading. They suppress the process line now and, once stored in
  // previous_, also at the next sample, which would have nothing to be compared with.
  if (!c.process_ok) c.process_kernel = c.process_user = 0;
  const uint64_t d_total = c.total - previous_.total;
  const uint64_t d_idle = c.idle - previous_.idle;
  if (d_total != 0)
    log_event("total CPU usage",
              fixed(double(d_total - d_idle) * 100.0 / double(d_total), 1) + " %");
  previous_.total = c.total;
  previous_.idle = c.idle;
  if (c.process_kernel != 0 && c.process_user != 0 && previous_.process_kernel != 0 && d_total != 0) {
    // Relative to the time of all cores together: one busy core out of eight gives 12.5. The clamp
    // is needed because process and machine counters are read one after the other and need not
    // cover exactly the same interval.
    auto share = [&](uint64_t now_v, uint64_t prev_v) {
      return std::clamp(double(now_v - prev_v) * 100.0 / double(d_total), 0.0, 100.0);
    };
    const double user = share(c.process_user, previous_.process_user);
    const double kernel = share(c.process_kernel, previous_.process_kernel);
    // A share of the whole machine reads as a tenth of itself on an eight-core machine
    // unless it says so.
    const std::string scope = c.cores > 0 ? " of all " + std::to_string(c.cores) + " cores" : " of the whole machine";
    log_event("vodudoduz CPU usage", fixed(user + kernel, 1) + " %  (kernel: " + fixed(kernel, 1) +
                                         " % , user: " + fixed(user, 1) + " % )" + scope);
  }
  previous_.process_kernel = c.process_kernel;
  previous_.process_user = c.process_user;
}

void events_log::write_power() {
  const auto p = read_power ? read_power() : read_power_status("/sys/class/power_supply");
  if (p) log_event("power status", power_status_detail(*p));
}

// A battery that is present but not charging adds no text of its own. With AC, flag 8 and 80
// percent the result is "AC connected, charging, power=80 %".
std::string power_status_detail(const power_status& p) {
  std::string s = p.line_status == 0   ? "AC not connected"
                  : p.line_status == 1 ? "AC connected"
                                       : "AC status unknown";
  if (p.battery_flag == 8) s += ", charging";
  if (p.battery_flag == 128) s += ", no battery";
  return s + ", power=" + std::to_string(p.percent) + " %";
}

std::optional<power_status> read_power_status(const std::string& root) {
  DIR* dir = opendir(root.c_str());
  // Only a folder that cannot be opened gives no status; an empty one yields unknown AC, no
  // battery and percent 255.
  if (!dir) return std::nullopt;
  power_status p;
  bool mains_seen = false, mains_online = false, battery_seen = false, charging = false;
  int percent = -1;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string base = root + "/" + name + "/";
    const std::string type = read_line(base + "type");
    if (type == "Mains") {
      mains_seen = true;
      // With several adapters, one that is online is enough; likewise one charging battery below
      // sets the charging flag.
      mains_online = mains_online || read_line(base + "online") == "1";
    } else if (type == "Battery") {
      battery_seen = true;
      charging = charging || read_line(base + "status") == "Charging";
      const std::string cap = read_line(base + "capacity");
      // The first battery with a readable capacity, in directory order, supplies the percentage;
      // -1 means none has been found yet.
      if (percent < 0 && !cap.empty()) percent = std::clamp(std::atoi(cap.c_str()), 0, 100);
    }
  }
  closedir(dir);
  p.line_status = mains_seen ? (mains_online ? 1 : 0) : 255;
  p.battery_flag = !battery_seen ? 128 : charging ? 8 : 0;
  p.percent = percent < 0 ? 255 : uint8_t(percent);
  return p;
}

cpu_times read_cpu_times() {
  cpu_times c;
  const long hz = sysconf(_SC_CLK_TCK);
  if (hz <= 0) return c;
  // At 100 clock ticks per second, one tick is 100000 units of 100 ns.
  const uint64_t to_100ns = 10000000ull / uint64_t(hz);
  {
    std::ifstream f("/proc/stat");
    std::string cpu;
    uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    if (f >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal && cpu == "cpu") {
      c.system_ok = true;
      // Waiting for I/O counts as idle, so a machine held up by its disk does not appear busy.
      c.idle = (idle + iowait) * to_100ns;
      c.total = (user + nice + system + idle + iowait + irq + softirq + steal) * to_100ns;
    }
    // The first read takes the rest of the summary line, which does not begin with "cpu"; the
    // lines cpu0, cpu1 and so on are then counted. If the summary could not be parsed, the stream
    // has failed and cores stays 0.
    for (std::string line; std::getline(f, line);)
      if (line.size() > 3 && line.compare(0, 3, "cpu") == 0 && std::isdigit(static_cast<unsigned char>(line[3])))
        ++c.cores;
  }
  {
    std::ifstream f("/proc/self/stat");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The command name may hold blanks; the fields after it follow the last ')'.
    const auto close = all.rfind(')');
    if (close != std::string::npos) {
      std::istringstream rest(all.substr(close + 1));
      std::string field;
      uint64_t utime = 0, stime = 0;
      // Process id and name are fields 1 and 2, so skipping fields 3 to 13 leaves the stream at
      // user time (14) and kernel time (15).
      for (int i = 3; i <= 13 && rest >> field; ++i) {
      }
      if (rest >> utime >> stime) {
        c.process_ok = true;
        c.process_user = utime * to_100ns;
        c.process_kernel = stime * to_100ns;
      }
    }
  }
  return c;
}

events_log& events_logger() {
  static events_log log;
  return log;
}

void log_event(const std::string& event, const std::string& detail) {
  events_logger().log_event(event, detail);
}

void events_tick() { events_logger().tick(); }

void events_log_init() {
  events_logger().reset_times();
  action_timers().subscribe(1, &events_tick, 9, timer_subscriber_name(9));
}

}  // namespace vz
