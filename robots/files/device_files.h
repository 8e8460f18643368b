// Device files: numbered files a device keeps in its own memory (network settings, robot
// settings, robot programs, calibration points), held here as lines of bytes and moved one
// 132-byte item per line through the record's file-transfer requests. The lines carry no
// checksum of their own; the device reports the file's checksum in the last item of a
// read: the sum modulo 65536 of each line's CRC-16/MODBUS.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessaro.h"

namespace vz {

using device_file_id = uint8_t;

constexpr device_file_id kFileWifiSettings = 0;
constexpr device_file_id kFileUdpSettings = 1;
constexpr device_file_id kFileSupermapMaps = 4;
constexpr device_file_id kFileSupermapModems = 5;
constexpr device_file_id kFileRangeAlarms = 7;
constexpr device_file_id kFileMotionSettings = 8;
constexpr device_file_id kFileRobotProgram = 9;
constexpr device_file_id kFileCalibrationPoints = 130;

// The fields of an item past its data length, as the library carries them in header[]:
// the file id the device echoes (0 on writes), the file checksum (meaningful in the last
// item of a read), two reserved bytes.
uint8_t item_echo(const filet_item& item);
uint16_t item_file_sum(const filet_item& item);
void set_item_file_sum(filet_item& item, uint16_t sum);

// The data bytes an item counts: its length, at most the 120 of the data area.
size_t item_data_length(const filet_item& item);

// The file checksum of lines: the sum of each line's CRC-16/MODBUS (0xFFFF for an empty
// line), modulo 65536.
uint16_t lines_sum(const std::vector<std::vector<uint8_t>>& lines);

class tdevice_file {
 public:
  explicit tdevice_file(device_file_id file_id) : id(file_id) {}

  device_file_id id;
  uint16_t sum = 0;
  uint16_t device_sum = 0;
  bool has_items = false;
  bool read_done = false;
  std::vector<std::vector<uint8_t>> lines;
  double read_due_time = 0;  // mono seconds; 0 means now
  int32_t read_tries = 0;
  double write_due_time = 0;
  int32_t write_tries = 0;
  bool write_deferred = false;

  void clear_lines() { lines.clear(); }
  // Takes a completed read: items[0 .. high] become the lines; the device's checksum
  // comes from the last item.
  void load_items(const filet_item* items, int high);
  void compute_sum() { sum = lines_sum(lines); }
  uint8_t get_byte(uint8_t line, uint8_t index) const;
  void set_byte(uint8_t line, uint8_t index, uint8_t value);

  bool read_due() const;
  void note_read_attempt();
  void reset_read();
  bool write_due() const;
  void note_write_attempt();
  void reset_write();

  // The items of a write, one per line (item count on every item, bytes 7 to 11 zero).
  // False with the reason when a line is longer than an item's 120 data bytes or the
  // file has more lines than an item can number: nothing of such a file is sent.
  bool write_items(std::vector<filet_item>& items, std::string& error) const;

  // Takes a finished read of this file when it is whole and intact: every item arrived
  // in order, none belongs to another file, and the lines' checksum is the one the device
  // reported. Otherwise the file keeps what it held (the attempt stays counted, so the
  // owner retries after the back-off) and the reason says what was wrong.
  bool take_read(const std::vector<filet_item>& items, int reported, bool ok, std::string& error);
};

// The device files of one device, in the order they were added.
class tdevice_files {
 public:
  tdevice_file& add(device_file_id id);
  // The first file whose read is due, its attempt counted; nullptr when none is.
  tdevice_file* next_due_read();
  // The first file not read yet; nullptr when all are.
  tdevice_file* first_unread();
  tdevice_file* find(device_file_id id);
  void reset_reads();
  size_t size() const { return files_.size(); }

 private:
  std::vector<std::unique_ptr<tdevice_file>> files_;
};

// The back-off after the n-th attempt, in seconds: 1 for the first two, then (n - 2)².
double device_file_retry_wait(int32_t attempts);

}  // namespace vz
