// The super-map as a tarnex modem keeps it: two record streams (device file 4 holds the
// maps with their submaps and the beacons, device file 5 the member modems). A record is
// type (u16), length L (u16, header included, CRC not), payload, CRC-16/MODBUS over the L
// bytes; records follow one another with nothing between them.
//
// Streams come from a device over the radio, so the readers trust nothing: a stream that
// is cut short, a record whose CRC is wrong, or a record whose fields do not fit its stated
// length refuses the whole stream with the reason, and the caller applies nothing of it.
// Records of a type the stream does not know are passed over.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vz {

using tsupermap_filebytearray = std::vector<uint8_t>;

constexpr uint8_t kSupermapNoMap = 255;
constexpr size_t kSupermapRecordBuffer = 1001;
constexpr size_t kSupermapMaxRecord = kSupermapRecordBuffer - 2;  // L at most
constexpr size_t kSupermapMaxMembers = 4;

enum supermap_record_type : uint16_t {
  kSupermapEmptyRecord = 0,
  kSupermapBeaconRecord = 3,
  kSupermapSubmapRecord = 4,
  kSupermapMapRecord = 5,
  kSupermapModemRecord = 17,
};

struct tsupermap_member {
  uint8_t address = 0;
  int32_t height_mm = 0;
  bool operator==(const tsupermap_member&) const = default;
};

struct tsupermap_point {
  uint8_t lead = 0;  // carried as read
  int32_t x_mm = 0, y_mm = 0;
  bool operator==(const tsupermap_point&) const = default;
};

// A submap record kept field by field, so that writing it gives the same bytes back.
struct tsupermap_submap {
  uint8_t number = 0;
  uint8_t map_number = 0;
  uint8_t byte2 = 0;  // carried as read
  std::vector<tsupermap_member> members;  // at most four
  std::array<uint8_t, 4> starting_beacons{};
  uint8_t flags = 0;  // bit 1: mirror
  std::array<int16_t, 6> heights{};  // [0]: service-area top, centimetres
  std::vector<tsupermap_point> points;
  std::array<uint8_t, 2> bytes_after_points{};  // carried as read
  uint8_t max_distance = 0;  // metres
  int32_t height_2d_mm = 0;
  uint8_t temperature_flags = 0;  // bit 4 measure, bit 5 source
  uint8_t temperature_interval = 0;
  uint8_t temperature_source_submap = 0;
  bool operator==(const tsupermap_submap&) const = default;
};

struct tsupermap_beacon {
  uint8_t address = 0;
  int32_t x_mm = 0, y_mm = 0, z_mm = 0, w_mm = 0;
  uint8_t flags = 0;  // bit 0: not placed on the map
  uint8_t frequency_code = 0;  // kHz = code * 256 / 1000
  std::array<uint8_t, 4> extra{};  // carried as read
  bool operator==(const tsupermap_beacon&) const = default;
};

struct tsupermap_map_record {
  uint8_t number = 0;
  uint8_t tag = 0;
};

struct tsupermap_modem_record {
  uint8_t map = kSupermapNoMap;
  uint32_t cpu_id = 0;
  uint32_t aux = 10000;
  bool hidden = false;
};

// The records of a maps stream in stream order.
using maps_stream_record = std::variant<tsupermap_map_record, tsupermap_submap, tsupermap_beacon>;

// Writes type and length into the first four bytes of the buffer, the CRC behind its L
// bytes, and appends the L + 2 bytes to the stream. The buffer holds at least L + 2 bytes.
void append_supermap_record(tsupermap_filebytearray& stream, uint8_t* buffer, size_t length, uint16_t type);

// Records of each kind; false with the reason when a submap would not fit one record
// (more than four members, or more service points than 999 bytes hold).
bool append_map_record(tsupermap_filebytearray& stream, const tsupermap_map_record& map);
bool append_submap_record(tsupermap_filebytearray& stream, const tsupermap_submap& submap, std::string& error);
void append_beacon_record(tsupermap_filebytearray& stream, const tsupermap_beacon& beacon);
void append_modem_record(tsupermap_filebytearray& stream, const tsupermap_modem_record& modem);
// What a stream holds when it has nothing: 28 bytes for the maps, 16 for the modems.
void append_empty_maps_record(tsupermap_filebytearray& stream);
void append_empty_modems_record(tsupermap_filebytearray& stream);

// The most service points a submap record carries with this many members.
size_t max_submap_points(size_t members);

// The readers: true with every record in order, or false with the reason and `out` left
// as it was.
bool parse_maps_stream(const uint8_t* data, size_t size, std::vector<maps_stream_record>& out, std::string& error);
bool parse_modems_stream(const uint8_t* data, size_t size, std::vector<tsupermap_modem_record>& out,
                         std::string& error);

}  // namespace vz
