// The gates configuration: sequences of gates on straight lines of the map, written by hand
// into gates.ini in the features-configuration folder. The program reads the file once at
// start-up, packs it into a compact byte image with a 32-bit stamp, and sends the image as
// device file 10 to every device whose state data reports another stamp. Lines that cannot
// be read are skipped and each is reported, so that a typing error does not silently change
// what the devices get.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace vz {

struct tgates_item {
  int16_t value = 0;       // as written in the file
  int16_t coordinate = 0;  // the file's number x 50, rounded
};

struct tgates_sequence {
  int16_t position = 0;  // the file's number x 50, rounded
  uint8_t axis = 0;      // 0: the line x = position, 1: the line y = position
  std::vector<tgates_item> items;
};

// One part of a device file as the file-transfer write sends it (132 bytes): u16 file id,
// u16 part index from 0, u16 part count, u8 data length, five zero bytes, then the data.
constexpr size_t kFiletPartSize = 132;
constexpr size_t kGatesChunkMax = 40;
constexpr uint32_t kGatesFileId = 10;
using tfilet_part = std::array<uint8_t, kFiletPartSize>;

struct tfilet_write_list {
  uint32_t file_id = 0;
  std::vector<tfilet_part> parts;
};

class tgates_config {
 public:
  // Reads `file_name` (a missing file means no gates), then packs it.
  void read(const std::string& file_name);
  // The same from text already open.
  void read_text(std::istream& in);
  void pack();

  // True when the device holds another stamp than ours and an upload is to start: the list
  // then holds the packed image in parts of at most 40 bytes. At most one preparation per
  // five seconds of `now_s` (a monotonic clock in seconds).
  bool prepare_upload(uint32_t device_stamp, tfilet_write_list& list, double now_s);

  bool loaded = false;
  std::vector<tgates_sequence> sequences;
  std::vector<uint8_t> packed;
  uint32_t stamp = 0;
  // One text per line that was skipped or only partly read, and per sequence or item left
  // out because the image counts them in one byte.
  std::vector<std::string> problems;

 private:
  double next_allowed_s_ = 0;
};

// The program's one configuration, read from the features-configuration folder.
tgates_config& gates_config();
std::string gates_file_name();
// Start-up: reads and packs gates.ini; each problem goes to the events log.
void gates_config_init();
// The state-data answer of a device that asks for file 10: true when the caller is to start
// the file-transfer write of the list.
bool gates_prepare_upload(uint32_t device_stamp, tfilet_write_list& list);

}  // namespace vz
