// Audit trail of changes that can cut a device off the network (radio settings, power
// state, defaults): who, which device by CPU id, value before and after, and a command
// line that undoes it. One CSV file per day in the actions folder,
// radio_changes_<stamp>.csv. Operations made of several changes are grouped in
// transactions whose begin and end are notes in the file. Errors of the log never reach
// the caller: an unwritable file costs the rows, not the change. GUI thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace vz {

// Action codes of the rows (the character codes '<' to 'H' and 'N').
enum : int32_t {
  rc_radio_profile = 60, rc_radio_address = 61, rc_radio_channel = 62, rc_radio_base_freq = 63,
  rc_radio_band = 64, rc_radio_datarate = 65, rc_radio_tx_power = 66, rc_radio_hopping = 67,
  rc_update_rate = 68, rc_power_state = 69, rc_defaults_apply = 70, rc_remove_from_network = 71,
  rc_stored_default = 72, rc_note = 78,
};
// "RADIO_PROFILE" ... "NOTE"; "OTHER" for any other code.
const char* radio_change_action_name(int32_t action_id);

// What the log needs from the rest of the program and from the clock.
struct radio_change_links {
  std::function<bool()> app_closing = [] { return false; };      // rows are dropped once closing
  std::function<std::string()> current_user = [] { return std::string("user"); };
  std::function<std::string()> folder;                           // the actions data folder
  std::function<double()> now_days;                              // local day-based date-time
  std::function<int64_t()> tick_ms;                              // monotonic milliseconds
};

class tradio_change_logger {
 public:
  explicit tradio_change_logger(radio_change_links links = {});
  ~tradio_change_logger();  // flushes and closes
  tradio_change_logger(const tradio_change_logger&) = delete;
  tradio_change_logger& operator=(const tradio_change_logger&) = delete;

  void row(int32_t action_id, const std::string& role, const std::string& cpu_id, uint32_t address,
           const std::string& param_key, const std::string& prev_value, const std::string& new_value,
           const std::string& reverse_cmd, const std::string& note, const std::string& actor);
  void note(const std::string& text, const std::string& actor);
  int32_t txn_begin(const std::string& name);
  void txn_end();
  int32_t txn_current() const { return txn_id_; }
  void flush();
  void set_actor(const std::string& name) { default_actor_ = name; }
  void close();  // flush and close; the next row opens a file again

  const std::string& file_name() const { return file_name_; }
  // The shell points app_closing and current_user at its own state once at start-up.
  radio_change_links& links() { return links_; }

 private:
  void write_line(int32_t action_id, const std::string& role, const std::string& cpu_id, uint32_t address,
                  const std::string& key, const std::string& prev, const std::string& next,
                  const std::string& reverse, const std::string& note, const std::string& actor);
  void open_for(int year, int month, int day, double now);
  void flush_throttled();
  void flush_now();

  radio_change_links links_;
  // The open file and its calendar date.
  int day_ = 255, month_ = 255, year_ = 255;
  std::FILE* file_ = nullptr;
  std::string file_name_;
  int32_t row_number_ = 0;
  std::optional<int64_t> last_flush_;
  bool unflushed_ = false;
  // Transactions.
  int32_t txn_id_ = 0, txn_depth_ = 0, txn_counter_ = 0;
  std::optional<int64_t> txn_start_;
  std::string default_actor_;
};

// The program's one logger and its entry points.
tradio_change_logger& radio_change_logger();
void radio_change_log_row(int32_t action_id, const std::string& role, const std::string& cpu_id,
                          uint32_t address, const std::string& param_key, const std::string& prev_value,
                          const std::string& new_value, const std::string& reverse_cmd, const std::string& note,
                          const std::string& actor);
void radio_change_log_note(const std::string& text, const std::string& actor);
int32_t radio_change_txn_begin(const std::string& name);
void radio_change_txn_end();
int32_t radio_change_txn_current();
void radio_change_log_flush();
void radio_change_log_set_actor(const std::string& name);

}  // namespace vz
