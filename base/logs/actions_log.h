// The actions log: what the operator did to the system, one comma-separated file per run
// and day in the "actions" folder. Each changed device parameter is a row with its old and
// new value; each map or device command is a row with its name and detail. Changes the
// program makes itself (values read back from devices) are kept out by suspending the log.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace vz {

// The program-wide user name: the user column of this and several other logs.
std::string& current_user();

class taction_item {
 public:
  taction_item(std::string user, int32_t kind) : user(std::move(user)), kind(kind) {}
  virtual ~taction_item() = default;
  // The row as written at the day-based moment `now` (at most 255 characters).
  virtual std::string line(double now) const;

  std::string user;
  int32_t kind;
};

class taction_item_param_changed : public taction_item {
 public:
  taction_item_param_changed(std::string user, int32_t kind, int32_t value, std::string parameter,
                             std::string old_value, std::string new_value);
  std::string line(double now) const override;

  int32_t value;          // the device's radio address, 0 for none
  std::string parameter;  // caption in double quotes
  std::string old_value;
  std::string new_value;
};

// A parameter changed in the parameter panel.
class taction_item_param_changed_sdb : public taction_item_param_changed {
 public:
  taction_item_param_changed_sdb(std::string user, int32_t value, std::string parameter,
                                 std::string old_value, std::string new_value)
      : taction_item_param_changed(std::move(user), 1, value, std::move(parameter),
                                   std::move(old_value), std::move(new_value)) {}
};

class taction_item_event_action : public taction_item {
 public:
  taction_item_event_action(std::string user, int32_t kind, int32_t value, std::string action,
                            std::string detail)
      : taction_item(std::move(user), kind), value(value), action(std::move(action)),
        detail(std::move(detail)) {}
  std::string line(double now) const override;

  int32_t value;  // device address, submap number or 0
  std::string action;
  std::string detail;
};

class tactions_logger {
 public:
  ~tactions_logger() { close(); }
  // Writes one row, opening the day's file first when needed. False when the file cannot be
  // opened or written (the next row tries again) and while the program closes.
  bool log(const taction_item& item);
  void close();

  uint16_t day = 255, month = 255, year = 255;  // date at which the file was opened
  bool is_open = false;
  std::string file_name;
  std::function<double()> now;  // day-based; the local clock when empty

 private:
  FILE* file_ = nullptr;
};

tactions_logger& actions_logger();

// "dd.MM.yyyy hh:mm:ss" of a day-based date-time; the time is left out at exactly midnight.
std::string action_row_datetime(double days);

// A parameter changed from old to new: nothing when the texts are equal or the log is
// suspended. The caption is trimmed and quoted here. The values of a secret parameter
// (a password) are written masked.
bool log_param_changed(int32_t address, const std::string& parameter, const std::string& old_value,
                       const std::string& new_value, bool secret = false);

bool log_action_map_freeze(bool on);
bool log_action_submap_freeze(int32_t submap, bool on);
bool log_action_map_mirror(bool on);
bool log_action_submap_mirror(int32_t submap, bool on);
bool log_action_submap_ceiling(int32_t submap, bool on);
bool log_action_erase_map();
bool log_action_load_map(const std::string& file_name);
bool log_action_device_reset(int32_t address);
bool log_action_device_sleep(int32_t address);
bool log_action_device_wake(int32_t address);
bool log_action_device_default(int32_t address);
bool log_action_device_zero_imu(int32_t address);
bool log_action_device_remove(int32_t address);
bool log_action_position_setup(int32_t address, const std::string& text);
bool log_action_add_to_submap(int32_t address, int32_t submap);
bool log_action_remove_from_submap(int32_t address, int32_t submap);
bool log_action_add_submap(int32_t submap);
bool log_action_remove_submap(int32_t submap);
bool log_action_device_tx_sensors(int32_t address, const std::string& text);
bool log_action_device_mic_sensors(int32_t address, const std::string& text);

void actions_log_suspend();
void actions_log_resume();
bool actions_log_is_suspended();

// Keeps parameter rows out for as long as it lives, also when the work fails.
class actions_log_suspension {
 public:
  actions_log_suspension() { actions_log_suspend(); }
  ~actions_log_suspension() { actions_log_resume(); }
  actions_log_suspension(const actions_log_suspension&) = delete;
  actions_log_suspension& operator=(const actions_log_suspension&) = delete;
};

// The user "user", no open file, not suspended (program start).
void actions_log_init();

}  // namespace vz
