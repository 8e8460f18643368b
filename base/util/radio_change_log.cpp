#include "base/util/radio_change_log.h"

#include <chrono>

#include "base/util/data_folders.h"
#include "base/util/date_time.h"
#include "base/util/file_stamps.h"
#include "base/util/text_format.h"

namespace vz {

namespace {

constexpr const char* kHeader =
    "gseq,time,actor,txn,action_id,action,role,cpu_id,address,param_key,prev_value,new_value,reverse_cmd,note";
constexpr const char* kLineEnd = "\r\n";
constexpr int64_t kFlushThrottleMs = 3000;
constexpr int64_t kTxnAbandonMs = 120000;

int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Between double quotes; quotes doubled and line breaks made blanks so a row stays on
// one line.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"')
      out += "\"\"";
    else if (c == '\r' || c == '\n')
      out += ' ';
    else
      out += c;
  }
  return out + "\"";
}

std::string time_column(double now) {
  calendar_time c = decode_date_time(now);
  return std::to_string(c.year) + "-" + int_to_str_pad2(c.month) + "-" + int_to_str_pad2(c.day) + " " +
         int_to_str_pad2(c.hour) + ":" + int_to_str_pad2(c.minute) + ":" + int_to_str_pad2(c.second) + "." +
         int_to_str_pad3(c.ms);
}

// Rows already in a file of the same name (a restart within its minute), and whether
// its last line is complete.
struct existing_file {
  int32_t rows = 0;
  bool empty = true;
  bool ends_with_line_end = true;
};

existing_file inspect(const std::string& name) {
  existing_file e;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return e;
  int32_t lines = 0;
  int c, last = -1;
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\n') ++lines;
    last = c;
  }
  std::fclose(f);
  e.empty = last == -1;
  e.ends_with_line_end = e.empty || last == '\n';
  const int32_t all = lines + (e.ends_with_line_end ? 0 : 1);
  e.rows = all > 0 ? all - 1 : 0;  // less the header
  return e;
}

}  // namespace

const char* radio_change_action_name(int32_t id) {
  switch (id) {
    case rc_radio_profile: return "RADIO_PROFILE";
    case rc_radio_address: return "RADIO_ADDRESS";
    case rc_radio_channel: return "RADIO_CHANNEL";
    case rc_radio_base_freq: return "RADIO_BASE_FREQ";
    case rc_radio_band: return "RADIO_BAND";
    case rc_radio_datarate: return "RADIO_DATARATE";
    case rc_radio_tx_power: return "RADIO_TX_POWER";
    case rc_radio_hopping: return "RADIO_HOPPING";
    case rc_update_rate: return "UPDATE_RATE";
    case rc_power_state: return "POWER_STATE";
    case rc_defaults_apply: return "DEFAULTS_APPLY";
    case rc_remove_from_network: return "REMOVE_FROM_NETWORK";
    case rc_stored_default: return "STORED_DEFAULT";
    case rc_note: return "NOTE";
    default: return "OTHER";
  }
}

tradio_change_logger::tradio_change_logger(radio_change_links links) : links_(std::move(links)) {
  if (!links_.app_closing) links_.app_closing = [] { return false; };
  if (!links_.current_user) links_.current_user = [] { return std::string("user"); };
  if (!links_.folder) links_.folder = actions_folder;
  if (!links_.now_days) links_.now_days = now_local_days;
  if (!links_.tick_ms) links_.tick_ms = steady_ms;
}

tradio_change_logger::~tradio_change_logger() { close(); }

void tradio_change_logger::row(int32_t action_id, const std::string& role, const std::string& cpu_id,
                               uint32_t address, const std::string& param_key, const std::string& prev_value,
                               const std::string& new_value, const std::string& reverse_cmd,
                               const std::string& note, const std::string& actor) {
  std::string cpu = trimmed(cpu_id);
  std::string text = note;
  if (cpu.empty()) {
    cpu = "UNKNOWN";
    text = trimmed(note + " [NO-CPU-ID: identity unknown, do not auto-replay]");
  }
  std::string reverse = trimmed(reverse_cmd);
  if (reverse.empty()) reverse = "MANUAL";
  write_line(action_id, role, cpu, address, param_key, prev_value, new_value, reverse, text, actor);
  flush_throttled();
}

void tradio_change_logger::note(const std::string& text, const std::string& actor) {
  write_line(rc_note, "", "", 0, "", "", "", "MANUAL", text, actor);
}

int32_t tradio_change_logger::txn_begin(const std::string& name) {
  if (txn_depth_ > 0 && txn_start_ && links_.tick_ms() - *txn_start_ > kTxnAbandonMs) {
    note("TXN ABANDONED (never closed) - force-closed here. Rows above with this txn id are an INCOMPLETE "
         "operation: verify the devices before trusting the group.",
         "");
    txn_depth_ = 0;
    txn_id_ = 0;
  }
  if (txn_depth_ <= 0) {
    txn_id_ = ++txn_counter_;
    txn_depth_ = 0;
    txn_start_ = links_.tick_ms();
    note("TXN BEGIN: " + name, "");
  }
  ++txn_depth_;
  return txn_id_;
}

void tradio_change_logger::txn_end() {
  if (txn_depth_ <= 0) return;
  if (--txn_depth_ == 0) {
    note("TXN END", "");
    txn_id_ = 0;
    txn_start_.reset();
    flush();
  }
}

void tradio_change_logger::flush() {
  if (!file_ || !unflushed_) return;
  flush_now();
}

void tradio_change_logger::flush_throttled() {
  if (!file_ || !unflushed_) return;
  if (last_flush_ && links_.tick_ms() - *last_flush_ < kFlushThrottleMs) return;
  flush_now();
}

void tradio_change_logger::flush_now() {
  std::fflush(file_);
  last_flush_ = links_.tick_ms();
  unflushed_ = false;
}

void tradio_change_logger::close() {
  flush();
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void tradio_change_logger::open_for(int year, int month, int day, double now) {
  year_ = year;
  month_ = month;
  day_ = day;
  close();
  file_name_ = links_.folder() + "radio_changes_" + file_stamp_minutes_at(now) + ".csv";
  // A restart within the minute of the previous file finds it under the same name: the
  // rows go after the ones it holds, and only a new file gets the header.
  const existing_file before = inspect(file_name_);
  file_ = std::fopen(file_name_.c_str(), "ab");
  if (!file_) return;  // the next line tries again
  if (before.empty) {
    std::fputs(kHeader, file_);
    std::fputs(kLineEnd, file_);
  } else if (!before.ends_with_line_end) {
    std::fputs(kLineEnd, file_);  // a row cut short by a crash keeps its own line
  }
  row_number_ = before.rows;
  unflushed_ = true;
}

void tradio_change_logger::write_line(int32_t action_id, const std::string& role, const std::string& cpu_id,
                                      uint32_t address, const std::string& key, const std::string& prev,
                                      const std::string& next, const std::string& reverse,
                                      const std::string& note, const std::string& actor) {
  if (links_.app_closing()) return;
  const double now = links_.now_days();
  const calendar_time c = decode_date_time(now);
  if (!file_ || c.year != year_ || c.month != month_ || c.day != day_) open_for(c.year, c.month, c.day, now);
  if (!file_) return;

  std::string who = actor;
  if (trimmed(who).empty()) who = trimmed(default_actor_).empty() ? links_.current_user() : default_actor_;

  const std::string line = std::to_string(++row_number_) + "," + quoted(time_column(now)) + "," + quoted(who) +
                           "," + std::to_string(txn_id_) + "," + std::to_string(action_id) + "," +
                           quoted(radio_change_action_name(action_id)) + "," + quoted(role) + "," +
                           quoted(cpu_id) + "," + std::to_string(address) + "," + quoted(key) + "," +
                           quoted(prev) + "," + quoted(next) + "," + quoted(reverse) + "," + quoted(note) +
                           kLineEnd;
  std::fputs(line.c_str(), file_);
  unflushed_ = true;
}

tradio_change_logger& radio_change_logger() {
  static tradio_change_logger logger;
  return logger;
}

void radio_change_log_row(int32_t action_id, const std::string& role, const std::string& cpu_id,
                          uint32_t address, const std::string& param_key, const std::string& prev_value,
                          const std::string& new_value, const std::string& reverse_cmd, const std::string& note,
                          const std::string& actor) {
  radio_change_logger().row(action_id, role, cpu_id, address, param_key, prev_value, new_value, reverse_cmd,
                            note, actor);
}

void radio_change_log_note(const std::string& text, const std::string& actor) {
  radio_change_logger().note(text, actor);
}
int32_t radio_change_txn_begin(const std::string& name) { return radio_change_logger().txn_begin(name); }
void radio_change_txn_end() { radio_change_logger().txn_end(); }
int32_t radio_change_txn_current() { return radio_change_logger().txn_current(); }
void radio_change_log_flush() { radio_change_logger().flush(); }
void radio_change_log_set_actor(const std::string& name) { radio_change_logger().set_actor(name); }

}  // namespace vz
