/*
 * Keeps device files as lines of bytes, turns them into transfer items and back, and paces the
 * retries of both directions. For a read, the owner picks a file with next_due_read, which counts
 * the attempt, and hands the answer to take_read, which replaces the lines only after its checks
 * pass. For a write, write_items builds the items and note_write_attempt sets the next due time.
 * Due times share the mono_now clock, with 0 meaning at once.
 */
#include "robots/files/device_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/util/mono_clock.h"
#include "wire/crc16.h"

namespace vz {

namespace {
constexpr size_t kItemData = sizeof(filet_item::data);
constexpr size_t kMaxLines = 0xFFFF;
}  // namespace

uint8_t item_echo(const filet_item& item) { return item.header[0]; }

// Low byte first: header bytes 1 and 2 holding 0x34 and 0x12 give 0x1234.
uint16_t item_file_sum(const filet_item& item) { return uint16_t(item.header[1] | item.header[2] << 8); }

void set_item_file_sum(filet_item& item, uint16_t sum) {
  item.header[1] = uint8_t(sum & 0xFF);
  item.header[2] = uint8_t(sum >> 8);
}

size_t item_data_length(const filet_item& item) { return std::min<size_t>(item.length, kItemData); }

// Addition ignores order, so swapped lines give the same sum; take_read therefore checks the item
// numbers separately.
uint16_t lines_sum(const std::vector<std::vector<uint8_t>>& lines) {
  uint16_t sum = 0;
  for (const auto& line : lines) sum = uint16_t(sum + tessaro::crc16(line.data(), line.size()));
  return sum;
}

// Attempts 3, 4 and 5 wait 1, 4 and 9 seconds; the wait has no upper limit.
double device_file_retry_wait(int32_t attempts) {
  if (attempts <= 2) return 1;
  const double n = attempts - 2;
  return n * n;
}

// The argument high is the last index, not a count: -1 or null items give an empty file that still
// counts as read. In that case device_sum keeps its earlier value, so has_items must be tested
// before comparing sums.
void tdevice_file::load_items(const filet_item* items, int high) {
  clear_lines();
  const int count = items ? std::max(high + 1, 0) : 0;
  lines.reserve(size_t(count));
  for (int i = 0; i < count; ++i)
    lines.emplace_back(items[i].data, items[i].data + item_data_length(items[i]));
  has_items = count > 0;
  if (has_items) device_sum = item_file_sum(items[count - 1]);
  compute_sum();
  read_done = true;
  read_due_time = 0;
  read_tries = 0;
  write_due_time = 0;
  write_tries = 0;
}

// Outside the stored bytes the answer is 0, the same as a stored zero.
uint8_t tdevice_file::get_byte(uint8_t line, uint8_t index) const {
  if (line >= lines.size() || index >= lines[line].size()) return 0;
  return lines[line][index];
}

// Writing past a line's end fills the gap with zeros, but a missing line is not created. The sum
// stays as it was until compute_sum runs.
void tdevice_file::set_byte(uint8_t line, uint8_t index, uint8_t value) {
  if (line >= lines.size()) return;
  std::vector<uint8_t>& l = lines[line];
  if (l.size() < size_t(index) + 1) l.resize(size_t(index) + 1, 0);
  l[index] = value;
}

bool tdevice_file::read_due() const {
  if (read_done) return false;
  return read_due_time == 0 || mono_now() >= read_due_time;
}

// Counting comes first, so the first attempt already waits 1 second rather than using a count of
// 0.
void tdevice_file::note_read_attempt() {
  ++read_tries;
  read_due_time = mono_now() + device_file_retry_wait(read_tries);
}

void tdevice_file::reset_read() {
  read_done = false;
  read_due_time = 0;
  read_tries = 0;
}

// Unlike a read, a write has no done flag: after reset_write it is due until an attempt is noted.
bool tdevice_file::write_due() const { return write_due_time == 0 || mono_now() >= write_due_time; }

void tdevice_file::note_write_attempt() {
  ++write_tries;
  write_due_time = mono_now() + device_file_retry_wait(write_tries);
}

void tdevice_file::reset_write() {
  write_due_time = 0;
  write_tries = 0;
}

bool tdevice_file::write_items(std::vector<filet_item>& items, std::string& error) const {
  items.clear();
  if (lines.size() > kMaxLines) {
    error = "file " + std::to_string(id) + " has " + std::to_string(lines.size()) + " lines; an item numbers at most " +
            std::to_string(kMaxLines);
    return false;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].size() > kItemData) {
      error = "line " + std::to_string(i) + " of file " + std::to_string(id) + " has " +
              std::to_string(lines[i].size()) + " bytes; an item carries at most " + std::to_string(kItemData);
      items.clear();
      return false;
    }
    // Value initialisation zeroes the header and the data bytes past a short line, so nothing left
    // over in memory is sent.
    filet_item item{};
    item.file_code = id;
    item.part = uint16_t(i);
    item.parts = uint16_t(lines.size());
    item.length = uint8_t(lines[i].size());
    // An empty vector may give a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (!lines[i].empty()) std::memcpy(item.data, lines[i].data(), lines[i].size());
    items.push_back(item);
  }
  return true;
}

bool tdevice_file::take_read(const std::vector<filet_item>& items, int reported, bool ok, std::string& error) {
  if (!ok) {
    error = "file " + std::to_string(id) + ": the read did not finish (" + std::to_string(items.size()) + " of " +
            std::to_string(std::max(reported, 0)) + " items)";
    return false;
  }
  // A device that keeps the file empty still answers the first item's read; that answer
  // carries no line.
  const size_t count = reported <= 0 ? 0 : size_t(reported);
  // Extra items are tolerated: only the first count of them are checked and loaded.
  if (items.size() < count) {
    error = "file " + std::to_string(id) + ": " + std::to_string(items.size()) + " of " + std::to_string(count) +
            " items arrived";
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    const filet_item& item = items[i];
    if (item.part != i) {
      error = "file " + std::to_string(id) + ": item " + std::to_string(i) + " came as item " +
              std::to_string(item.part);
      return false;
    }
    if (item_echo(item) != 0 && item_echo(item) != id) {
      error = "file " + std::to_string(id) + ": item " + std::to_string(i) + " belongs to file " +
              std::to_string(item_echo(item));
      return false;
    }
    // Must be refused before loading, since item_data_length would silently cut the claim down to
    // the data area.
    if (item.length > kItemData) {
      error = "file " + std::to_string(id) + ": item " + std::to_string(i) + " claims " + std::to_string(item.length) +
              " data bytes";
      return false;
    }
  }
  // Loading into a temporary leaves this file's lines and sums untouched if the checksum then
  // fails.
  tdevice_file taken(id);
  taken.load_items(items.data(), int(count) - 1);
  // An empty file has no last item and so no device checksum to compare.
  if (taken.has_items && taken.sum != taken.device_sum) {
    char text[80];
    std::snprintf(text, sizeof text, ": checksum %04X of the lines read, the device reports %04X", taken.sum,
                  taken.device_sum);
    error = "file " + std::to_string(id) + text;
    return false;
  }
  lines = std::move(taken.lines);
  sum = taken.sum;
  device_sum = taken.device_sum;
  has_items = taken.has_items;
  read_done = true;
  read_due_time = read_tries = 0;
  write_due_time = write_tries = 0;
  return true;
}

// Each file is allocated separately, so returned references and pointers stay valid when the list
// grows.
tdevice_file& tdevice_files::add(device_file_id id) {
  files_.push_back(std::make_unique<tdevice_file>(id));
  return *files_.back();
}

// A file still waiting out its back-off is passed over, so it does not hold up the files after it.
tdevice_file* tdevice_files::next_due_read() {
  for (auto& f : files_)
    if (f->read_due()) {
      f->note_read_attempt();
      return f.get();
    }
  return nullptr;
}

tdevice_file* tdevice_files::first_unread() {
  for (auto& f : files_)
    if (!f->read_done) return f.get();
  return nullptr;
}

tdevice_file* tdevice_files::find(device_file_id id) {
  for (auto& f : files_)
    if (f->id == id) return f.get();
  return nullptr;
}

void tdevice_files::reset_reads() {
  for (auto& f : files_) f->reset_read();
}

}  // namespace vz
