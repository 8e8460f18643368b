/*
 * Keeps the request templates in one vector, built from the constant rows below, and finds them by
 * linear search. mb_init has to run before any lookup, since an empty table yields the missing
 * entry. Lookups return references to the stored entries, so a change made by one export stays
 * until another export overwrites it or mb_init rebuilds the table, which also ends the validity
 * of references taken earlier.
 */
#include "tessaro/requests/request_table.h"

#include <vector>

#include "wire/registers.h"

namespace tessaro {

namespace {

using namespace protocol;

// One slot of the table. Entries built from a template alone keep placeholder at -1, which is how
// find tells them from the placeholder reads.
struct table_entry {
  request_template t;
  int placeholder = -1;  // a placeholder_read value for the entries without a register
};

struct register_row {
  uint16_t reg;
  uint8_t length;
  uint8_t mode;
};

// Registers read only, and registers written only, with their data length and default
// mode byte.
constexpr register_row kReads[] = {
    {kRegState, 36, 0}, {kRegStateExt, 32, 0}, {kRegBeaconTelemetry, 32, 2}, {kRegUserPayload, 132, 2},
    {kRegRadioBlock, 48, 1}, {kRegIrState, 4, 0}, {kRegUltrasoundResults, 16, 0}, {kRegDebug, 48, 0},
    {kRegGyroscope, 32, 0}, {kRegRobotTelemetry, 64, 0}, {kRegRobotStatus, 128, 0}, {kRegMoveControl, 32, 0},
    {kRegUltrasoundSelfcal, 34, 1}, {kRegZonesFirst, 42, 2}, {kRegZonesNext, 42, 2}, {kRegImuViaModem, 40, 0},
    {kRegPackRanges, 40, 0}, {kRegLastRangesChannels, 56, 0}, {kRegPackRangesChannels, 56, 0},
    {kRegCoordinatesPack, 100, 0}, {kRegCoordinatesPackChannels, 112, 0}, {kRegCoordinatesPackWide, 136, 0},
    {kRegStreamLog, 128, 0}, {kRegUsbBeacons, 48, 0}, {kRegUsbPosition, 48, 0}, {kRegOscilloscope, 240, 0},
    {kRegInterfacesTest, 16, 0}, {kRegUpdatesMask, 100, 2}, {kRegMultiStatus, 128, 2},
    {kRegShortVersion, 8, 2}, {kRegVersion, 32, 2},
};

// Registers read and written with the same length and mode byte.
constexpr register_row kReadWrites[] = {
    {kRegIrParameters, 16, 1}, {kRegUltrasoundSettings, 32, 1}, {kRegMovement, 16, 1}, {kRegFilter, 83, 1},
    {kRegSelfcontrol, 16, 1}, {kRegImuMain, 40, 1}, {kRegImuSecond, 48, 1}, {kRegImuExtraA, 48, 1},
    {kRegImuExtraB, 48, 1}, {kRegImuTable0, 48, 1}, {kRegImuTable0 + 1, 48, 1}, {kRegImuTable0 + 2, 48, 1},
    {kRegImuTable0 + 3, 48, 1}, {kRegImuTable0 + 4, 48, 1}, {kRegImuTable0 + 5, 48, 1},
    {kRegImuTable0 + 6, 48, 1}, {kRegImuTable0 + 7, 48, 1}, {kRegImuTable0 + 8, 48, 1},
    {kRegLastRanges, 40, 0}, {kRegRangesAdj, 64, 0}, {kRegRouterFirst, 48, 0}, {kRegMasks, 64, 0},
    {kRegMasks, 128, 0}, {kRegRoutedDevice, 28, 1}, {kRegRoutedLocation, 32, 2}, {kRegRoutedExt2, 128, 2},
    {kRegRouterSecond, 56, 0}, {kRegBeaconSeq, 32, 0}, {kRegFloors, 168, 2}, {kRegSubmapBase, 80, 0},
    {kRegFlashDump, 128, 2},
};

// Has no register column: mb_init stores register 0, and the request puts the real one in before
// sending.
struct placeholder_row {
  placeholder_read which;
  uint8_t length;
  uint8_t mode;
};
// The list lengths cover a count byte and one page of entries: 1 + 8 * 4 = 33 of 34 bytes for
// routed_list, 1 + 16 * 7 = 113 of 114 for routed_list_long.
constexpr placeholder_row kPlaceholderReads[] = {
    {placeholder_read::signal_dump, 34, 2},
    {placeholder_read::auto_gain_dump, 34, 2},
    {placeholder_read::routed_list, 34, 0},
    {placeholder_read::routed_list_long, 114, 0},
};

// Order matters where a register appears twice: without a length, kRegMisc gives its 32-byte entry
// and kRegMultiCommand its 128-byte one. The other size has to be asked for by length.
constexpr register_row kWrites[] = {
    {kRegUserPayload, 10, 2}, {kRegRadioItems, 10, 1}, {kRegTxDump, 40, 1}, {kRegStopProgram, 4, 1},
    {kRegCompassCalibration, 4, 1}, {kRegCompassRotation, 8, 1}, {kRegCompassCorrection, 8, 1},
    {kRegGyroCalibration, 4, 1}, {kRegDebug, 48, 1}, {kRegMoveControl, 16, 1}, {kRegMotorsDirection, 8, 1},
    {kRegMotors2, 32, 1}, {kRegChipAddress, 8, 1}, {kRegUltrasoundSelfcal, 10, 1}, {kRegZonesFirst, 37, 1},
    {kRegAutoGain, 8, 0}, {kRegSleepingRobots, 42, 0}, {kRegFrozenRange, 16, 0}, {kRegSubmapsCommand, 32, 0},
    {kRegRadioScan, 16, 0}, {kRegMoveTarget, 16, 0}, {kRegReset, 8, 1}, {kRegSleep, 8, 1}, {kRegMisc, 32, 1},
    {kRegMisc, 64, 1}, {kRegFirmwareBlock, 36, 1}, {kRegFlashAddress, 4, 1}, {kRegFirmwareBlockSbc, 36, 1},
    {kRegMultiprog, 43, 2}, {kRegMultiCommand, 128, 2}, {kRegMultiCommand, 48, 2}, {kRegStart, 4, 1},
};

// Robot-model registers, added after the raw entries.
constexpr register_row kRobotReads[] = {
    {kRegQ58Power, 32, 2},
    {kRegQ58Encoders, 32, 2},
    {kRegQ58Lidars, 64, 2},
    {kRegQ58Location, 32, 2},
    {kRegQ58RawImu, 32, 2},
};
constexpr register_row kRobotWrites[] = {{kRegQ58Motors, 16, 2},
    {kRegRobotPosition, 32, 2},
    {kRegRobotStatus, 128, 2}};
// Appended after everything else, so it is the entry at template_count() - 1.
constexpr register_row kLastWrite = {kRegVersionPrefix, 32, 2};

// A function-local static, so the vector exists from the first call on, whatever the order of
// static initialization. It stays empty until mb_init fills it.
std::vector<table_entry>& table() {
  static std::vector<table_entry> t;
  return t;
}

// A lookup of an entry that the table does not hold: a template that sends nothing
// and so fails as "no answer" instead of touching a wrong register.
request_template& missing_entry() {
  // One shared object, rebuilt on each miss, so changes a caller made through an earlier reference
  // do not carry over.
  static request_template t;
  t = request_template::raw_read();
  t.request_frame_length = 0;
  return t;
}

// Returns the first entry in table order that matches kind, register and length. The length
// compared is the one the entry has now, so an entry whose length an export has changed is found
// by its new length or by 0. Raw entries are looked up with register 0 and have to keep it to be
// found.
request_template& find(request_kind kind, uint16_t reg, uint8_t length) {
  for (auto& e : table()) {
    if (e.placeholder >= 0 || e.t.kind != kind || e.t.reg != reg) continue;
    // Writes are told apart by the data they send, the other kinds by the data they get back. For
    // kRegMasks, length 128 skips the 64-byte entry and takes the next.
    const uint8_t n = kind == request_kind::write ? e.t.write_length : e.t.answer_data_length;
    if (length == 0 || n == length) return e.t;
  }
  return missing_entry();
}

}  // namespace

void mb_init() {
  auto& t = table();
  t.clear();
  // The rows below make 140 entries, kReadWrites counting twice. Growing past 160 would move the
  // vector and leave references dangling, so raise this number along with the rows.
  t.reserve(160);  // entries are handed out by reference: the table never reallocates
  for (const auto& r : kReads) t.push_back({request_template::read(r.reg, r.length, r.mode)});
  for (const auto& r : kReadWrites) t.push_back({request_template::read(r.reg, r.length, r.mode)});
  for (const auto& p : kPlaceholderReads)
    t.push_back({request_template::read(0, p.length, p.mode), int(p.which)});
  for (const auto& w : kWrites) t.push_back({request_template::write(w.reg, w.length, w.mode)});
  for (const auto& w : kReadWrites) t.push_back({request_template::write(w.reg, w.length, w.mode)});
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

// Matches on the placeholder value alone, so the register that an earlier request left in the
// entry does not matter.
request_template& placeholder_entry(placeholder_read which) {
  for (auto& e : table())
    if (e.placeholder == int(which)) return e.t;
  return missing_entry();
}

size_t template_count() { return table().size(); }
// at() throws std::out_of_range for an index of template_count() or more.
const request_template& template_at(size_t index) { return table().at(index).t; }

}  // namespace tessaro
