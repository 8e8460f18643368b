/*
 * Turns recorded states into comma-separated lines and back, and keeps a cursor, position_, on the
 * current entry of the list. The record calls number a new entry, cut off what lies after the
 * cursor, append the line to the file and move the cursor to the new end. undo, redo and revert
 * only move the cursor; switch_to_state then has files_ or view_ bring that state back. start()
 * comes first, since without a folder the entries stay in memory only.
 */
#include "map/data/map_state_history.h"

#include <QDate>
#include <QDir>

#include <charconv>
#include <fstream>

#include "base/logs/actions_log.h"
#include "base/util/date_time.h"
#include "base/util/file_stamps.h"

namespace vz {

namespace {

// A field may hold neither the separator nor a line break: either would forge fields or
// lines on reading back.
std::string field_text(std::string s) {
  // Characters are replaced one for one, so the text keeps its length; quotes and spaces pass
  // through unchanged.
  for (char& c : s)
    if (c == ',' || c == '\r' || c == '\n') c = '_';
  return s;
}

// The fields of a line as the history has always split it: commas separate, and so do
// spaces and control characters outside double quotes (a name with a space is cut there).
std::vector<std::string> split_fields(const std::string& s) {
  std::vector<std::string> out;
  // The cast matters: where char is signed, bytes from 0x80 up would be negative, count as blank
  // and split UTF-8 names.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t i = 0;
  const size_t n = s.size();
  while (i < n && blank(s[i])) ++i;
  while (i < n) {
    std::string field;
    if (s[i] == '"') {
      ++i;
      while (i < n) {
        if (s[i] == '"') {
          // A doubled quote inside quotes stands for one quote character.
          if (i + 1 < n && s[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += s[i++];
      }
    } else {
      while (i < n && s[i] != ',' && !blank(s[i])) field += s[i++];
    }
    out.push_back(field);
    while (i < n && blank(s[i])) ++i;
    if (i < n && s[i] == ',') {
      ++i;
      // A comma at the very end still opens an empty field, so "1,2," gives three. A freeze needs
      // this: its name is empty, its line ends in a comma, and without the sixth field the parser
      // would refuse it.
      if (i == n) out.emplace_back();
      while (i < n && blank(s[i])) ++i;
    }
  }
  return out;
}

// The whole text must be a number that fits T. For "", "12x" or an overflow, out keeps the value
// it had, which is how an entry's defaults survive a damaged field.
template <class T>
void read_number(const std::string& s, T& out) {
  T v{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec == std::errc() && end == s.data() + s.size()) out = v;
}

// from must not lie past the end, or substr throws; stamp_time checks the length first. Text that
// is no number counts as 0.
int digits(const std::string& s, size_t from, size_t count) {
  int v = 0;
  read_number(s.substr(from, count), v);
  return v;
}

// year_month_day__hhmmss_ms read by position; shorter than 20 characters gives 0.
double stamp_time(const std::string& s) {
  if (s.size() < 20) return 0;
  const QDate date(digits(s, 0, 4), digits(s, 5, 2), digits(s, 8, 2));
  if (!date.isValid()) return 0;
  // The whole part counts days from 30 December 1899 and the fraction is the time of day:
  // 1899_12_31__120000_000 gives 1.5. The milliseconds are read as a plain number, so a last field
  // of 5 means 5 ms.
  const double day = double(date.toJulianDay() - QDate(1899, 12, 30).toJulianDay());
  const double ms = (digits(s, 12, 2) * 3600.0 + digits(s, 14, 2) * 60.0 + digits(s, 16, 2)) * 1000.0 +
                    digits(s, 19, s.size() - 19);
  return day + ms / 86400000.0;
}

}  // namespace

// The order of the fields is what parse_map_state_line reads by position, so the two change
// together. The line end is left to the callers.
std::string map_state_line(const map_state_entry& e) {
  return std::to_string(e.number) + "," + file_stamp_ms(e.time) + "," + field_text(e.user) + "," +
         std::to_string(e.kind) + "," + std::to_string(e.flag) + "," + field_text(e.name);
}

// out is written only on success. Fields after the sixth are ignored.
bool parse_map_state_line(const std::string& line, map_state_entry& out) {
  const std::vector<std::string> f = split_fields(line);
  if (f.size() < 6) return false;
  map_state_entry e;
  read_number(f[0], e.number);
  e.time = stamp_time(f[1]);
  e.user = f[2];
  read_number(f[3], e.kind);
  read_number(f[4], e.flag);
  e.name = f[5];
  out = std::move(e);
  return true;
}

tsave_map_log::~tsave_map_log() { close(); }

void tsave_map_log::start(const std::string& folder) {
  close();
  folder_ = folder;
  QDir().mkpath(QString::fromStdString(folder_));
  // load() only ever raises the number, so it must start from 0 here for the numbering to follow
  // the new folder's file.
  last_number_ = 0;
  position_ = 0;
  load();
  // Has to come after load(), which closes the file.
  open_for_append();
}

void tsave_map_log::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool tsave_map_log::open_for_append() {
  if (!file_ && !folder_.empty()) {
    // Append mode puts each write at the end, and binary mode keeps the line ends exactly as
    // written. On an empty file the seek to one before the end fails, so no line break is added
    // there.
    file_ = std::fopen(path().c_str(), "a+b");
    // A file whose last line was cut off (a write stopped by a full disk or a crash) would
    // take the next entry into that line, and the entry would be lost at the next start.
    if (file_ && std::fseek(file_, -1, SEEK_END) == 0) {
      const bool cut_off = std::fgetc(file_) != '\n';
      std::fseek(file_, 0, SEEK_END);  // from reading to writing
      if (cut_off) std::fputs("\r\n", file_);
    }
  }
  return file_ != nullptr;
}

void tsave_map_log::load() {
  close();
  std::ifstream in(path(), std::ios::binary);
  if (!in) return;
  entries_.clear();
  std::string line;
  // The limit is tested before the read and counts accepted entries, not lines skipped as
  // unreadable.
  while (entries_.size() < kMaxLinesLoaded && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLineChars) line.resize(kMaxLineChars);
    map_state_entry e;
    if (!parse_map_state_line(line, e)) continue;
    entries_.push_back(std::move(e));
    position_ = uint32_t(entries_.size() - 1);
  }
  // The highest number is searched for, as the last line's own number may be damaged and read as
  // 0.
  for (const map_state_entry& e : entries_) last_number_ = std::max(last_number_, e.number);
}

map_state_entry tsave_map_log::make_entry(int32_t kind, int32_t flag, std::string name) {
  map_state_entry e;
  // Numbers are not handed back when entries are dropped: stepping back from 5 to 3 and recording
  // gives 1, 2, 3, 6.
  e.number = ++last_number_;
  e.time = now_local_days();
  e.user = current_user();
  e.kind = kind;
  e.flag = flag;
  e.name = std::move(name);
  return e;
}

void tsave_map_log::record(map_state_entry e) {
  // Recording after stepping back drops the states after the current one.
  if (size_t(position_) + 1 < entries_.size()) {
    entries_.resize(size_t(position_) + 1);
    rewrite();
  }
  // Must precede the move into entries_, which empties e. If the file cannot be opened, the entry
  // still joins the list in memory.
  write_line(e);
  entries_.push_back(std::move(e));
  position_ = uint32_t(entries_.size() - 1);
  if (file_) std::fflush(file_);
}

void tsave_map_log::write_line(const map_state_entry& e) {
  if (!open_for_append()) return;
  const std::string line = map_state_line(e) + "\r\n";
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

void tsave_map_log::rewrite() {
  // The append handle is closed before the file is truncated under it; the next write_line opens
  // it again.
  close();
  if (folder_.empty()) return;
  std::FILE* f = std::fopen(path().c_str(), "wb");
  if (!f) return;
  for (const map_state_entry& e : entries_) {
    const std::string line = map_state_line(e) + "\r\n";
    std::fwrite(line.data(), 1, line.size(), f);
  }
  std::fclose(f);
}

void tsave_map_log::record_map_state(const std::string& file_name, bool flag) {
  record(make_entry(kStateSnapshot, flag ? 1 : 0, file_name));
}

void tsave_map_log::record_freeze() { record(make_entry(kStateFrozen, 0, {})); }

void tsave_map_log::record_map_load(const std::string& name) { record(make_entry(kStateMapLoaded, 0, name)); }

void tsave_map_log::record_path_snapshot() {
  // This count is separate from the entry numbers. The entry carries it as its name, and
  // switch_to_state uses it to find the points.
  ++path_snapshot_count_;
  map_state_entry e = make_entry(kStateWaypoints, 0, std::to_string(path_snapshot_count_));
  path_snapshots_.push_back({path_snapshot_count_, view_->waypoint_path()});
  record(std::move(e));
}

bool tsave_map_log::save_state_snapshot(bool flag) {
  const std::string name = files_->save_state_snapshot();
  // No file, no entry: the history must not name a snapshot that was not written.
  if (name.empty()) return false;
  record_map_state(name, flag);
  return true;
}

bool tsave_map_log::settle_path_snapshot(double now, bool at_once) {
  if (path_snapshot_due == 0 || (!at_once && now <= path_snapshot_due)) return false;
  // Cleared before recording, so one due time gives one entry. A time equal to the due time still
  // waits, and at_once does nothing when none is due.
  path_snapshot_due = 0;
  record_path_snapshot();
  return true;
}

bool tsave_map_log::can_undo() const {
  if (position_ == 0 || position_ >= entries_.size()) return false;
  const int32_t kind = entries_[position_].kind;
  // A freeze or a map load stops undo, so the states before it are out of its reach. An entry of
  // unknown kind can be undone, its value being above the others.
  return kind == kStateSnapshot || kind > kStateMapLoaded;
}

void tsave_map_log::undo() {
  if (!can_undo()) return;
  // The flag comes from the entry being left, so it is read before the step; redo and revert use
  // the flag of the entry they arrive at.
  const int32_t flag = entries_[position_].flag;
  --position_;
  switch_to_state(flag);
}

bool tsave_map_log::can_redo() const { return entries_.size() >= 2 && size_t(position_) + 1 < entries_.size(); }

void tsave_map_log::redo() {
  if (!can_redo()) return;
  ++position_;
  switch_to_state(entries_[position_].flag);
}

void tsave_map_log::revert() {
  if (entries_.empty()) return;
  position_ = uint32_t(entries_.size() - 1);
  switch_to_state(entries_[position_].flag);
}

void tsave_map_log::switch_to_state(int32_t flag) {
  if (position_ >= entries_.size()) return;
  const map_state_entry& e = entries_[position_];
  std::string text = "Switch to recorded state " + std::to_string(e.number);
  if (e.kind == kStateSnapshot) {
    if (!files_->switch_to_map_state(folder_ + "/" + e.name, flag != 0)) text += " failed";
  } else if (e.kind == kStateWaypoints) {
    // Snapshot counts start at 1, so a name that is no number leaves 0 and matches none.
    uint32_t wanted = 0;
    read_number(e.name, wanted);
    for (const path_snapshot& s : path_snapshots_)
      if (s.number == wanted) {
        view_->set_waypoint_path(s.points);
        break;
      }
  }
  view_->post_message(text, 3);
  view_->repaint();
}

tsave_map_log& map_state_history() {
  // Built on the first call and destroyed at program exit, when the destructor closes the file.
  static tsave_map_log history;
  return history;
}

namespace {
bool g_map_changed = false;
bool g_view_changed = false;
}  // namespace

bool map_changed() { return g_map_changed || g_view_changed; }
bool map_model_changed() { return g_map_changed; }

// The flags are never raised: whatever is asked, both end cleared.
void set_map_changed(bool) { g_map_changed = g_view_changed = false; }
void set_view_changed(bool) { g_view_changed = false; }

}  // namespace vz
