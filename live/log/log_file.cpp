#include "live/log/log_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "base/logs/events_log.h"
#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"
#include "base/settings/global_params.h"
#include "live/stream/live_clock.h"

namespace vz {

namespace {

// Every full path this run has named: a second file started within the same second gets
// its own name instead of restarting (and so emptying) the first one.
std::set<std::string>& names_taken() {
  static std::set<std::string> s;
  return s;
}

std::string cut255(std::string s) {
  if (s.size() > 255) s.resize(255);
  return s;
}

}  // namespace

log_file_context::log_file_context(log_kind kind)
    : kind_(kind), last_flush_(live_now()), host_(&shared_stand_in<csv_log_host_stand_in>()) {}

log_file_context::~log_file_context() { close(); }

void log_file_context::show_count() {
  if (kind_ == log_kind::stream && view_) view_->show_record_count(line_count_);
}

std::string log_file_context::folder() const {
  if (!folder_.empty()) return folder_;
  return program_subfolder(kind_ == log_kind::stream ? "logs" : "debug");
}

void log_file_context::make_file_name(const std::string& suffix) {
  const std::string dir = folder();
  const std::string sep = dir.empty() || dir.back() == '/' ? "" : "/";
  const std::string stem = file_stamp_seconds_at(name_time()) + "__" +
                           (kind_ == log_kind::stream ? ending_ : std::string("debug")) + suffix;
  for (int n = 1;; ++n) {
    const std::string name = cut255(stem + (n == 1 ? "" : "_" + std::to_string(n)) + ".csv");
    const std::string path = cut255(dir + sep + name);
    std::error_code ec;
    if (names_taken().count(path) || std::filesystem::exists(path, ec)) continue;
    names_taken().insert(path);
    file_name_ = name;
    full_path_ = path;
    return;
  }
}

double log_file_context::name_time() const {
  // A file named after now would start with the pending lines of the hold, older than its
  // name: it is named after the oldest of them instead, but never before today, so that a
  // line with a wild device time cannot name a file of another day.
  const double now = live_now();
  const double oldest = oldest_pending_ ? oldest_pending_() : 0.0;
  if (oldest <= 0 || oldest >= now) return now;
  return std::max(oldest, std::floor(now));
}

const std::string& log_file_context::file_name() {
  if (file_name_.empty()) make_file_name({});
  return file_name_;
}

void log_file_context::create_file() {
  file_.rewrite();
  if (kind_ == log_kind::stream) host_->map_link_due_in_a_second();
}

void log_file_context::open(const std::string& suffix) {
  // The stream log records the live stream whatever a window shows meanwhile (a log
  // loaded in the player included), so nothing but the writing switch keeps it closed.
  if (open_) return;
  make_file_name(suffix);
  file_.assign(full_path_);
  // The name is new to this run and to the folder, so the file is always created.
  create_file();
  open_ = true;
  last_flush_ = live_now();
  if (kind_ == log_kind::debugging) return;
  write_log_header({});
  opened_time_ = last_flush_;
  if (view_) view_->show_file_name();
  host_->map_notice("Started log file: " + file_name_, kNoticeSeconds, kNoticeColour, kNoticeFontSize);
  host_->clear_last_linked_map_file();
}

void log_file_context::close() {
  if (!open_) return;
  file_.close();
  open_ = false;
  line_count_ = 0;
}

void log_file_context::finish(bool final) {
  finished_ = final;
  close();
  if (!final) show_count();
}

void log_file_context::new_file(const std::string& suffix) {
  if (new_file_guard_) return;
  new_file_guard_ = true;
  struct clear_guard {
    bool& g;
    ~clear_guard() { g = false; }
  } guard{new_file_guard_};
  host_->new_log_event();
  close();
  const std::string linked = host_->last_linked_map_file();
  open(suffix);
  if (kind_ == log_kind::debugging) {
    // A new debugging file holds one header as well, written once it is open.
    if (open_) write_log_header(linked);
    return;
  }
  // open wrote the header with the map saved now; the file is restarted with the map
  // file last linked into the previous file.
  if (open_ && !linked.empty()) write_log_header(linked);
  show_count();
  if (view_) view_->show_file_name();
}

void log_file_context::flush() {
  if (!open_) return;
  last_flush_ = live_now();
  file_.flush();
}

void log_file_context::write_record(const log_item& item) {
  line_.clear();
  item.append_csv_line(line_);
  file_.writeln(line_);
  ++line_count_;
}

void log_file_context::tell_write_losses() {
  constexpr int32_t kFailingNoticeSeconds = 3600;
  constexpr int32_t kHoleNoticeSeconds = 60;
  constexpr uint32_t kLossColour = 0x0000FF;
  const std::string what = kind_ == log_kind::stream ? "CSV log" : "Debug log";
  auto tell = [&](int key, const std::string& name) {
    for (const async_write_loss& loss : async_writer_take_losses(key)) {
      const std::string why = std::strerror(loss.error);
      if (!loss.ended) {
        open_holes_.emplace_back(key, name);
        const std::string text = what + " " + name + ": writing failed (" + why + ") - records from " +
                                 loss.first_line + " on are being lost";
        log_event("CSV LOG WRITE FAILED", text);
        host_->map_notice(text, kFailingNoticeSeconds, kLossColour, kNoticeFontSize);
        continue;
      }
      std::erase_if(open_holes_, [&](const auto& h) { return h.first == key; });
      const std::string text = what + " " + name + ": " + std::to_string(loss.lines) + " records lost from " +
                               loss.first_line + " to " + loss.last_line + " (" + why + ")";
      log_event("CSV LOG HOLE", text);
      host_->map_notice(text, kHoleNoticeSeconds, kLossColour, kNoticeFontSize);
    }
  };
  if (open_) tell(file_.key(), file_name_);
  const auto earlier = open_holes_;
  for (const auto& [key, name] : earlier)
    if (!open_ || key != file_.key()) tell(key, name);
}

void log_file_context::write_log_header(const std::string& map_file) {
  const std::string name = host_->map_file_for_header(map_file);
  std::error_code ec;
  if (name.empty() || !std::filesystem::is_regular_file(name, ec) || !open_) return;
  std::ifstream map(name, std::ios::binary);
  if (!map) return;
  // Restart the file: the header stands at its start (no map link is scheduled).
  file_.rewrite();
  line_count_ = 0;
  const bool with_map = gparams().csv_log_map_in_header;
  const bool with_description = gparams().csv_log_description_in_header;
  if (with_map || with_description) {
    for (const char* l : {";      Structure of the log file:", ";       1. Map file settings",
                          ";       2. Description of the log records structure",
                          ";       3. Sequence of the log records (CSV)", ";", ";", ";     1. Map file settings", "",
                          ""})
      file_.writeln(l);
  }
  if (with_map) {
    std::string line;
    while (std::getline(map, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      file_.writeln(cut255(line));
    }
  } else if (with_description) {
    file_.writeln("; Save map disabled in the dahboard menu \"Settings/CSV log settings\"");
  }
  if (with_map || with_description)
    for (const char* l : {"", ";     End of map file settings ", ";", ";"}) file_.writeln(l);
  if (with_description) {
    file_.writeln(";       2. Description of the log records structure");
    file_.writeln(";");
    file_.writeln(";");
    file_.write(log_description_block());
  } else if (with_map) {
    file_.writeln("; Description disabled in the dahboard menu \"Settings/CSV log settings\"");
  }
  if (with_map || with_description)
    for (const char* l : {";  ", ";  ", ";       End of description of the log records structure", ";", ";",
                          ";       3. Sequence of the log records (CSV)"})
      file_.writeln(l);
}

}  // namespace vz
