/*
 * Turns operator actions into comma-separated rows and appends them to a file for the current day.
 * The log_param_changed and log_action_ functions build an item from the current user and their
 * arguments and pass it to the shared logger. The logger takes the time, opens or changes the file
 * when the date requires it, and asks the item for its text through the virtual line(). The user
 * name, the suspended flag and the logger are program-wide state, which actions_log_init puts into
 * its starting condition.
 */
#include "base/logs/actions_log.h"

#include <QDate>
#include <cmath>

#include "base/state/global_state.h"
#include "base/strings/short_text.h"
#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"

namespace vz {

namespace {

// What a secret value is written as: the same for every value, so nothing leaks its length.
const char* const kMaskedValue = "********";

// Consulted by log_param_changed alone: rows for map and device commands are written even while it
// is set.
bool g_suspended = false;

struct calendar_date {
  int year, month, day;
  int64_t ms_of_day;
};

// Splits a day count whose day 0 is 30 December 1899 into date and milliseconds: 45356.5 becomes 5
// March 2024 and 43200000 ms.
calendar_date split_days(double days) {
  // Floor, not truncation, keeps the time of day non-negative before day 0: -0.25 gives day -1 and
  // 64800000 ms, which is 18:00.
  double whole = std::floor(days);
  int64_t ms = std::llround((days - whole) * 86400000.0);
  if (ms >= 86400000) {  // rounded up into the next day
    ms -= 86400000;
    whole += 1;
  }
  const QDate d = QDate(1899, 12, 30).addDays(qint64(whole));
  return {d.year(), d.month(), d.day(), ms};
}

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  // Text of blanks only ends here, because substr throws when its start is npos.
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

double clock_now(const std::function<double()>& now) { return now ? now() : now_local_days(); }

bool log_action(int32_t kind, int32_t value, const char* action, const std::string& detail) {
  return actions_logger().log(taction_item_event_action(current_user(), kind, value, action, detail));
}

std::string on_off(bool on) { return on ? "1" : "0"; }

}  // namespace

// Handed out by reference, so assigning to the result changes the user column of rows logged
// afterwards; items already built keep their own copy.
std::string& current_user() {
  static std::string user = "user";
  return user;
}

std::string action_row_datetime(double days) {
  const calendar_date c = split_days(days);
  char buf[48];
  std::snprintf(buf, sizeof(buf), "%02d.%02d.%04d", c.day, c.month, c.year);
  std::string out = buf;
  // Tested in milliseconds but printed in whole seconds, so half a second past midnight still
  // shows 00:00:00. For 45296789 ms, s is 45296 and the text is 12:34:56.
  if (c.ms_of_day != 0) {
    const int64_t s = c.ms_of_day / 1000;
    std::snprintf(buf, sizeof(buf), " %02d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
    out += buf;
  }
  return out;
}

// The columns common to all rows, ending in a separator so that the derived classes can append
// theirs directly before passing the whole row through cut_text.
std::string taction_item::line(double now) const {
  return action_row_datetime(now) + ", " + user + ", " + std::to_string(kind) + ", ";
}

taction_item_param_changed::taction_item_param_changed(std::string user, int32_t kind,
                                                       int32_t value, std::string parameter,
                                                       std::string old_value,
                                                       std::string new_value)
    : taction_item(std::move(user), kind), value(value), parameter(std::move(parameter)),
      old_value(std::move(old_value)), new_value(std::move(new_value)) {}

std::string taction_item_param_changed::line(double now) const {
  return cut_text(taction_item::line(now) + std::to_string(value) + ", " + parameter + ", " +
                  old_value + ", " + new_value);
}

std::string taction_item_event_action::line(double now) const {
  return cut_text(taction_item::line(now) + std::to_string(value) + ", " + action + ", " + detail);
}

bool tactions_logger::log(const taction_item& item) {
  if (app_closing()) return false;
  // One clock reading serves the date check, the file name and the row, so a row logged around
  // midnight carries the same date as the file it goes into.
  const double t = clock_now(now);
  const calendar_date c = split_days(t);
  if (!is_open || c.year != year || c.month != month || c.day != day) {
    close();
    year = uint16_t(c.year);
    month = uint16_t(c.month);
    day = uint16_t(c.day);
    file_name = actions_folder() + "actions_" + file_stamp_minutes_at(t) + ".csv";
    // Appended: a second start within the same minute keeps the rows of the first.
    file_ = std::fopen(file_name.c_str(), "ab");
    // is_open is still false here although the date fields are already set, so the next row takes
    // this branch again and retries the opening.
    if (!file_) return false;
    is_open = true;
  }
  const std::string row = item.line(t) + "\r\n";
  // Flushed per row: an operator's action is rare, and a crash must not lose it.
  const bool ok = std::fwrite(row.data(), 1, row.size(), file_) == row.size() && std::fflush(file_) == 0;
  // Closing clears is_open, so the row after a failed write opens a file again, named after the
  // minute of that later row.
  if (!ok) close();
  return ok;
}

// May be called repeatedly: the pointer is cleared after fclose, which must not see the same
// stream twice. log() calls it before each opening and the destructor once more.
void tactions_logger::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  is_open = false;
}

tactions_logger& actions_logger() {
  static tactions_logger logger;
  return logger;
}

bool log_param_changed(int32_t address, const std::string& parameter, const std::string& old_value,
                       const std::string& new_value, bool secret) {
  // The real values are compared before any masking, so a changed password still produces a row,
  // with the mask in both value columns.
  if (g_suspended || old_value == new_value) return false;
  const std::string caption = "\"" + trim(parameter) + "\"";
  return actions_logger().log(taction_item_param_changed_sdb(
      current_user(), address, caption, secret ? kMaskedValue : old_value,
      secret ? kMaskedValue : new_value));
}

// The first argument is the kind column: 1 belongs to parameter rows, 2 to 21 to these commands.
// The second is the submap or device concerned, 0 for the whole map. Freezing submap 5 gives a row
// ending in "3, 5, submap freeze, 1".
bool log_action_map_freeze(bool on) { return log_action(2, 0, "map freeze", on_off(on)); }
bool log_action_submap_freeze(int32_t submap, bool on) {
  return log_action(3, submap, "submap freeze", on_off(on));
}
bool log_action_map_mirror(bool on) { return log_action(4, 0, "map mirror", on_off(on)); }
bool log_action_submap_mirror(int32_t submap, bool on) {
  return log_action(5, submap, "submap mirror", on_off(on));
}
bool log_action_submap_ceiling(int32_t submap, bool on) {
  return log_action(6, submap, "submap ceiling", on_off(on));
}
bool log_action_erase_map() { return log_action(7, 0, "erase map", "0"); }
bool log_action_load_map(const std::string& file_name) { return log_action(8, 0, "load map", file_name); }
bool log_action_device_reset(int32_t address) { return log_action(9, address, "device reset", ""); }
bool log_action_device_sleep(int32_t address) { return log_action(10, address, "device sleep", ""); }
bool log_action_device_wake(int32_t address) { return log_action(11, address, "device wake", ""); }
bool log_action_device_default(int32_t address) { return log_action(12, address, "device default", ""); }
bool log_action_device_zero_imu(int32_t address) { return log_action(13, address, "device zero IMU", ""); }
bool log_action_device_remove(int32_t address) {
  return log_action(14, address, "device remove from network", "");
}
bool log_action_position_setup(int32_t address, const std::string& text) {
  return log_action(15, address, "position setup", text);
}
// The device is the value here and the submap moves to the detail column, whereas adding or
// removing a submap itself puts its number in the value column.
bool log_action_add_to_submap(int32_t address, int32_t submap) {
  return log_action(16, address, "add to submap", std::to_string(submap));
}
bool log_action_remove_from_submap(int32_t address, int32_t submap) {
  return log_action(17, address, "remove from submap", std::to_string(submap));
}
bool log_action_add_submap(int32_t submap) { return log_action(18, submap, "add submap", ""); }
bool log_action_remove_submap(int32_t submap) { return log_action(19, submap, "remove submap", ""); }
bool log_action_device_tx_sensors(int32_t address, const std::string& text) {
  return log_action(20, address, "device TX sensors", text);
}
bool log_action_device_mic_sensors(int32_t address, const std::string& text) {
  return log_action(21, address, "device MIC sensors", text);
}

void actions_log_suspend() { g_suspended = true; }
void actions_log_resume() { g_suspended = false; }
bool actions_log_is_suspended() { return g_suspended; }

void actions_log_init() {
  current_user() = "user";
  actions_logger().close();
  g_suspended = false;
}

}  // namespace vz
