#include "tessaro/requests/request_table.h"

#include <vector>

namespace tessaro {

namespace {

struct table_entry {
  request_template t;
  int placeholder = -1;  // a placeholder_read value for the entries without a register
};

struct register_row {
  uint16_t reg;
  uint8_t length;
  uint8_t mode;
};

// Registers read and written, with their data length and default mode byte.
constexpr register_row kReads[] = {
    {0x0001, 36, 0},  {0x0002, 32, 0},  {0x0003, 32, 2},  {0x0004, 132, 2}, {0x0102, 48, 1},
    {0x0201, 4, 0},   {0x0202, 16, 1},  {0x0301, 32, 1},  {0x0302, 16, 0},  {0x0601, 16, 1},
    {0x0610, 83, 1},  {0x0801, 48, 0},  {0x0806, 32, 0},  {0x0A0F, 64, 0},  {0x0A11, 128, 0},
    {0x1000, 32, 0},  {0x1202, 16, 1},  {0x1203, 34, 1},  {0x1210, 42, 2},  {0x1212, 42, 2},
    {0x1320, 40, 1},  {0x1321, 40, 0},  {0x1322, 48, 1},  {0x1323, 48, 1},  {0x1324, 48, 1},
    {0x1325, 48, 1},  {0x1326, 48, 1},  {0x1327, 48, 1},  {0x1328, 48, 1},  {0x1329, 48, 1},
    {0x132A, 48, 1},  {0x132B, 48, 1},  {0x132C, 48, 1},  {0x132D, 48, 1},  {0x4000, 40, 0},
    {0x4001, 40, 0},  {0x4010, 56, 0},  {0x4011, 56, 0},  {0x4110, 100, 0}, {0x4111, 112, 0},
    {0x4112, 136, 0}, {0x4120, 128, 0}, {0x4200, 64, 0},  {0x4301, 48, 0},  {0x4302, 48, 0},
    {0x4310, 240, 0}, {0x4320, 16, 0},  {0x5000, 48, 0},  {0x5001, 64, 0},  {0x5001, 128, 0},
    {0x5002, 28, 1},  {0x5003, 32, 2},  {0x5006, 128, 2}, {0x5007, 56, 0},  {0x5010, 32, 0},
    {0x5020, 168, 2}, {0x5030, 100, 2}, {0x6000, 80, 0},  {0xFA08, 128, 2}, {0xFA10, 128, 2},
    {0xFE00, 8, 2},   {0xFE01, 32, 2},
};

struct placeholder_row {
  placeholder_read which;
  uint8_t length;
  uint8_t mode;
};
constexpr placeholder_row kPlaceholderReads[] = {
    {placeholder_read::signal_dump, 34, 2},
    {placeholder_read::auto_gain_dump, 34, 2},
    {placeholder_read::routed_list, 34, 0},
    {placeholder_read::routed_list_long, 114, 0},
};

constexpr register_row kWrites[] = {
    {0x0004, 10, 2},  {0x0101, 10, 1},  {0x0202, 16, 1},  {0x0301, 32, 1},  {0x0320, 40, 1},
    {0x0403, 4, 1},   {0x0501, 4, 1},   {0x0502, 8, 1},   {0x0503, 8, 1},   {0x0510, 4, 1},
    {0x0601, 16, 1},  {0x0610, 83, 1},  {0x0801, 48, 1},  {0x1000, 16, 1},  {0x1002, 8, 1},
    {0x1003, 32, 1},  {0x1200, 8, 1},   {0x1202, 16, 1},  {0x1203, 10, 1},  {0x1210, 37, 1},
    {0x1320, 40, 1},  {0x1322, 48, 1},  {0x1323, 48, 1},  {0x1324, 48, 1},  {0x1325, 48, 1},
    {0x1326, 48, 1},  {0x1327, 48, 1},  {0x1328, 48, 1},  {0x1329, 48, 1},  {0x132A, 48, 1},
    {0x132B, 48, 1},  {0x132C, 48, 1},  {0x132D, 48, 1},  {0x2400, 8, 0},   {0x3103, 42, 0},
    {0x4000, 40, 0},  {0x4003, 16, 0},  {0x4200, 64, 0},  {0x5000, 48, 0},  {0x5001, 64, 0},
    {0x5001, 128, 0}, {0x5002, 28, 1},  {0x5003, 32, 2},  {0x5004, 32, 0},  {0x5006, 128, 2},
    {0x5007, 56, 0},  {0x500A, 16, 0},  {0x5010, 32, 0},  {0x5020, 168, 2}, {0x5100, 16, 0},
    {0x6000, 80, 0},  {0xB000, 8, 1},   {0xB006, 8, 1},   {0xB007, 32, 1},  {0xB007, 64, 1},
    {0xFA00, 36, 1},  {0xFA01, 4, 1},   {0xFA02, 36, 1},  {0xFA07, 43, 2},  {0xFA10, 128, 2},
    {0xFA20, 128, 2}, {0xFA20, 48, 2},  {0xFB00, 4, 1},
};

// Robot-model registers, added after the raw entries.
constexpr register_row kRobotReads[] = {
    {0x0A01, 32, 2}, {0x0A02, 32, 2}, {0x0A03, 64, 2}, {0x0A04, 32, 2}, {0x0A05, 32, 2},
};
constexpr register_row kRobotWrites[] = {{0x0A00, 16, 2}, {0x0A10, 32, 2}, {0x0A11, 128, 2}};
constexpr register_row kLastWrite = {0xFE02, 32, 2};

std::vector<table_entry>& table() {
  static std::vector<table_entry> t;
  return t;
}

// A lookup of an entry that the table does not hold: a template that sends nothing
// and so fails as "no answer" instead of touching a wrong register.
request_template& missing_entry() {
  static request_template t;
  t = request_template::raw_read();
  t.request_frame_length = 0;
  return t;
}

request_template& find(request_kind kind, uint16_t reg, uint8_t length) {
  for (auto& e : table()) {
    if (e.placeholder >= 0 || e.t.kind != kind || e.t.reg != reg) continue;
    const uint8_t n = kind == request_kind::write ? e.t.write_length : e.t.answer_data_length;
    if (length == 0 || n == length) return e.t;
  }
  return missing_entry();
}

}  // namespace

void mb_init() {
  auto& t = table();
  t.clear();
  t.reserve(160);  // entries are handed out by reference: the table never reallocates
  for (const auto& r : kReads) t.push_back({request_template::read(r.reg, r.length, r.mode)});
  for (const auto& p : kPlaceholderReads)
    t.push_back({request_template::read(0, p.length, p.mode), int(p.which)});
  for (const auto& w : kWrites) t.push_back({request_template::write(w.reg, w.length, w.mode)});
  t.push_back({request_template::raw_read()});
  t.push_back({request_template::raw_write()});
  for (const auto& r : kRobotReads) t.push_back({request_template::read(r.reg, r.length, r.mode)});
  for (const auto& w : kRobotWrites) t.push_back({request_template::write(w.reg, w.length, w.mode)});
  t.push_back({request_template::write(kLastWrite.reg, kLastWrite.length, kLastWrite.mode)});
}

request_template& read_entry(uint16_t reg, uint8_t length) { return find(request_kind::read, reg, length); }
request_template& write_entry(uint16_t reg, uint8_t length) { return find(request_kind::write, reg, length); }
request_template& raw_read_entry() { return find(request_kind::raw_read, 0, 0); }
request_template& raw_write_entry() { return find(request_kind::raw_write, 0, 0); }

request_template& placeholder_entry(placeholder_read which) {
  for (auto& e : table())
    if (e.placeholder == int(which)) return e.t;
  return missing_entry();
}

size_t template_count() { return table().size(); }
const request_template& template_at(size_t index) { return table().at(index).t; }

}  // namespace tessaro
