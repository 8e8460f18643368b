/*
 * Turns raw sniffer records into text rows, the newest directly under a header that stays at index
 * 0. A record enters through add_packet, which puts it into a 256-entry ring and drains the ring
 * through show, where it becomes one row or two. insert_rows and set_max_rows keep at most
 * max_rows_ rows below the header. The distance ages and the CSV export work from what show has
 * left behind.
 */
#include "diagnostics/sniffer/sniffer_log.h"

#include <cmath>
#include <cstdio>

#include "base/util/grid_csv.h"
#include "base/util/text_format.h"

namespace vz {

namespace {

constexpr size_t kCut = 255;
constexpr uint8_t kSearchFlag = 0x10;

const sniffer_row kHeader = {"Time", "From", "To", "Packet", "Details", "Data"};

struct kind_entry {
  uint8_t code;
  const char* name;
};

// Kinds 2.. in order; kind 6 has a second name for the short frame that only asks.
constexpr kind_entry kKinds[] = {
    {0x03, "Read_03"},           {0x10, "Write_10"},          {0x51, "Time reset NIA"},
    {0x52, "Read distance"},     {0x53, "Read distance reply"}, {0x55, "CPU ID confirm"},
    {0x57, "Location low res"},  {0x58, "Locations"},         {0x5A, "Oscill request"},
    {0x5D, "Radio freq shift"},  {0x5E, "Location high res"}, {0x5F, "Locations"},
    {0x60, "Submap data"},       {0x61, "Zones data"},        {0x71, "Time reset IA"},
    {0x72, "Time reset owl reply"}, {0x73, "Time reset timing"}, {0x74, "User payload"},
    {0x75, "Internal payload"},
};

std::string hex2(uint8_t b) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

std::string seconds_text(uint32_t ms) { return float_to_text(ms / 1000.0, 3, false); }

}  // namespace

// The search flag wins over the function code. Otherwise the kind is the table index plus 2: code
// 0x53 sits at index 4 and gives 6, which is kSnifferDistanceReply, so reordering kKinds would
// break that constant.
int32_t sniffer_packet_kind(uint8_t flags, uint8_t function_code) {
  if (flags & kSearchFlag) return 1;
  for (size_t i = 0; i < std::size(kKinds); ++i)
    if (kKinds[i].code == function_code) return int32_t(i) + 2;
  return 0;
}

std::string sniffer_packet_kind_name(int32_t kind, uint8_t function_code, uint8_t frame_length) {
  if (kind == 1) return "Anybody home";
  if (kind == kSnifferDistanceReply && frame_length <= 6) return "Read distance";
  if (kind >= 2 && kind < int32_t(std::size(kKinds)) + 2) return kKinds[kind - 2].name;
  return hex2(function_code);
}

tsniffer_log::tsniffer_log() { rows_.push_back(kHeader); }

tsniffer_log::intake tsniffer_log::add_packet(const radio_sniffer& record, double now_s) {
  intake out;
  // Both indices are uint8_t and wrap at 256, the ring's size, so the difference cast back to
  // uint8_t stays right across a wrap: write 2 and read 254 give 4.
  out.backlog = uint8_t(write_ - read_);
  if (frozen_) return out;
  out.stored = true;
  ring_[write_] = record;
  ++write_;
  ++rate_count_;
  // rate_time_ starts at 0, so with a wall clock the first stored frame refreshes the rate at
  // once.
  if (now_s - rate_time_ > 1.0) {
    out.rate = rate_count_;
    rate_time_ = now_s;
    rate_count_ = 0;
  }
  out.backlog = uint8_t(write_ - read_);
  // A call made while an outer one drains the ring only stores its record; the outer loop tests
  // write_ again and shows it too.
  if (busy_) return out;
  busy_ = true;
  try {
    while (read_ != write_) {
      show(ring_[read_], now_s);
      ++read_;
    }
  } catch (...) {
    // Left set, busy_ would keep every later record from being shown. read_ has not moved past the
    // record that threw, so the next call tries it again.
    busy_ = false;
    throw;
  }
  busy_ = false;
  return out;
}

void tsniffer_log::insert_rows(int32_t n) {
  rows_.insert(rows_.begin() + 1, size_t(n), sniffer_row{});
  // The limit is at least kMinRows, 2, so both rows that show may insert survive the trim and
  // rows_[2] exists.
  if (rows_.size() > size_t(max_rows_) + 1) rows_.resize(size_t(max_rows_) + 1);
}

void tsniffer_log::show(const radio_sniffer& record, double now_s) {
  const uint32_t stamp = record.pl_0;
  const uint8_t* frame = record.packet;
  // A gap row needs a previous stamp that is not 0 and is smaller. After 1000 ms, a frame at 1250
  // ms puts itself in row 1 and the gap of 250 ms in row 2, above the previous frame.
  if (last_time_ != 0 && last_time_ < stamp) {
    insert_rows(2);
    rows_[2] = sniffer_row{};
    rows_[2][0] = seconds_text(stamp - last_time_);
  } else {
    insert_rows(1);
  }
  last_time_ = stamp;

  const uint8_t length = frame[0], to = frame[1], flags = frame[2], from = frame[3], code = frame[4];
  const int32_t kind = sniffer_packet_kind(flags, code);
  sniffer_row& row = rows_[1];
  row[0] = seconds_text(stamp);
  row[1] = int_to_str_pad3(from);
  row[2] = to == 0 ? "broad" : int_to_str_pad3(to);
  row[3] = sniffer_packet_kind_name(kind, code, length);
  std::string dump;
  // The length byte can claim up to 255 bytes: the record's frame holds 256, so the
  // dump never reads past it, and the text stops at 255 characters anyway.
  for (int32_t i = 0; i < length && dump.size() < kCut; ++i) dump += hex2(frame[i]) + " ";
  if (dump.size() > kCut) dump.resize(kCut);
  row[5] = dump;
  if (kind == kSnifferDistanceReply) distance_read_[from] = now_s;
}

void tsniffer_log::set_max_rows(int32_t n) {
  if (n < kMinRows) n = kMinRows;
  if (n > kMaxRows) n = kMaxRows;
  max_rows_ = n;
  if (rows_.size() > size_t(n) + 1) rows_.resize(size_t(n) + 1);
}

void tsniffer_log::clear() {
  rows_.resize(1);
  // Zero makes the next frame start without a gap row.
  last_time_ = 0;
  write_ = read_ = 0;
}

std::vector<std::string> tsniffer_log::distance_ages(double now_s) const {
  std::vector<std::string> lines;
  for (int32_t a = 0; a < 256; ++a) {
    // Zero stands for an address never read.
    if (distance_read_[size_t(a)] == 0) continue;
    lines.push_back(int_to_str_pad3(a) + ": " +
                    std::to_string(int64_t(std::llround(now_s - distance_read_[size_t(a)]))));
  }
  return lines;
}

std::string tsniffer_log::csv_text() const { return grid_csv_text(rows_); }

std::optional<std::string> tsniffer_log::save_csv(const std::string& folder, const std::string& date,
                                                  std::string& error) {
  return save_grid_csv(folder, "sniffer_", date, csv_text(), save_counter_, error);
}

}  // namespace vz
