// The CSV log files: the stream log (positions and events, folder "logs", with a header,
// a notice on the map when a file starts and feedback in the log settings window) and the
// debugging log (folder "debug"). A context names, opens and closes its file and writes
// the record lines; the text goes through the asynchronous writer, so the disk work never
// stalls the GUI thread. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/state/stand_ins.h"
#include "base/util/async_text_file.h"
#include "live/log/log_item.h"

namespace vz {

// What the stream log needs of the program around it.
class csv_log_host {
 public:
  virtual ~csv_log_host() = default;
  // The map project file the header copies. With an empty wish the map is saved as the
  // autosave does and its current file is named; empty when there is none.
  virtual std::string map_file_for_header(const std::string& wish) = 0;
  // "Started log file: ..." at the bottom of the map (seconds, colour, font size).
  virtual void map_notice(const std::string& text, int32_t seconds, uint32_t colour, int32_t font_size) = 0;
  // The time synchronisation's "new log" event (the PC time goes to the modem when asked).
  virtual void new_log_event() = 0;
  // The log unit's memory of the map file last linked into the stream log.
  virtual std::string last_linked_map_file() = 0;
  virtual void clear_last_linked_map_file() = 0;
  // A map link is due into a file just created, one second from now.
  virtual void map_link_due_in_a_second() = 0;
};

class csv_log_host_stand_in : public csv_log_host, public stand_in {
 public:
  csv_log_host_stand_in() : stand_in("CSV log -> map file, map notice, time sync event") {}
  std::string map_file_for_header(const std::string& wish) override { return wish; }
  void map_notice(const std::string&, int32_t, uint32_t, int32_t) override {}
  void new_log_event() override {}
  std::string last_linked_map_file() override { return {}; }
  void clear_last_linked_map_file() override {}
  void map_link_due_in_a_second() override {}
};

// The settings window's view of the stream log.
class log_file_view {
 public:
  virtual ~log_file_view() = default;
  virtual void show_record_count(uint32_t count) = 0;
  virtual void show_file_name() = 0;
};

enum class log_kind { stream, debugging };

constexpr int32_t kNoticeSeconds = 5;
constexpr uint32_t kNoticeColour = 0x008000;
constexpr int32_t kNoticeFontSize = 12;

class log_file_context {
 public:
  explicit log_file_context(log_kind kind);
  ~log_file_context();
  log_file_context(const log_file_context&) = delete;
  log_file_context& operator=(const log_file_context&) = delete;

  void show_count();
  void open(const std::string& suffix = {});
  void close();
  void finish(bool final);
  void new_file(const std::string& suffix = {});
  void flush();
  void write_record(const log_item& item);

  bool is_open() const { return open_; }
  bool finished() const { return finished_; }
  bool in_new_file() const { return new_file_guard_; }
  // The bare file name; made with an empty suffix when none was made yet.
  const std::string& file_name();
  const std::string& full_path() const { return full_path_; }
  uint32_t line_count() const { return line_count_; }
  double last_flush_time() const { return last_flush_; }
  double opened_time() const { return opened_time_; }

  // The folder the files go to; empty = the program's subfolder of the kind.
  void set_folder(const std::string& folder) { folder_ = folder; }
  // The live file-name ending of the stream log.
  void set_ending(const std::string& ending) { ending_ = ending.substr(0, 255); }
  const std::string& ending() const { return ending_; }
  void set_view(log_file_view* view) { view_ = view; }
  void set_host(csv_log_host* host) { host_ = host; }
  // The time of the oldest line waiting to be written into this file (0: none); a new
  // file is named after it when it is older than now.
  void set_oldest_pending(std::function<double()> source) { oldest_pending_ = std::move(source); }
  csv_log_host& host() { return *host_; }

  // The header: the structure, the map file's lines and the description of the lines.
  void write_log_header(const std::string& map_file);

  // Tells the operator (map notice) and the events log of the lines that failed to reach
  // the disk since the last call: when writing starts to fail, and the hole's span once
  // the file takes lines again (or was closed meanwhile).
  void tell_write_losses();

 private:
  void make_file_name(const std::string& suffix);
  double name_time() const;
  std::string folder() const;
  void create_file();

  log_kind kind_;
  bool open_ = false;
  async_text_file file_;
  bool finished_ = false;
  double last_flush_ = 0;
  uint32_t line_count_ = 0;
  bool new_file_guard_ = false;
  double opened_time_ = 0;
  std::string file_name_;
  std::string full_path_;
  std::string folder_;
  std::string ending_ = "Korvane_log";
  log_file_view* view_ = nullptr;
  csv_log_host* host_;
  std::function<double()> oldest_pending_;
  std::string line_;  // reused for every record line
  // Files whose hole was told open and not yet told closed: (writer key, file name).
  std::vector<std::pair<int, std::string>> open_holes_;
};

// The header's description of the log lines (without the map section).
std::string log_description_block();

}  // namespace vz
