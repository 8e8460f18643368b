/*
 * Turns live data into the JSON objects that are sent in batches, and prepares and compares the
 * destinations they go to. Each builder fills an inner object member by member, in the order
 * receivers see, and passes it to one(), which wraps it under the key naming its kind. Positions
 * and IMU data share put_stamp for their time members. The text helpers below work on their
 * arguments alone, and nothing here keeps state between calls.
 */
#include "live/outputs/json_items.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "live/outputs/udp_packets.h"

namespace vz {

const char* const kBatchOpen = "{ \"Korvane_data\": [";
const char* const kBatchClose = "] }";

namespace {

// Gives {"RovikPos": {...}} for the key "RovikPos"; the body is moved in, so the caller's object
// is spent afterwards.
json_item one(const char* key, json_item body) {
  json_item item = json_item::object();
  item[key] = std::move(body);
  return item;
}

void put_stamp(json_item& o, uint64_t stamp, uint8_t realtime) {
  // Realtime stamps need the full 64 bits; otherwise only the low 32 count, so 0x100000005 is
  // written as 5.
  if (realtime)
    o["Timestamp"] = int64_t(stamp);
  else
    o["Timestamp"] = uint32_t(stamp);
  o["IsRealtime"] = realtime != 0;
}

}  // namespace

json_item rovik_position_json(int address, uint64_t stamp, uint8_t realtime, float x, float y, float z,
                              position_flags flags, float angle, uint8_t has_velocity, int16_t vx, int16_t vy,
                              int16_t vz) {
  json_item o = json_item::object();
  o["Address"] = address;
  put_stamp(o, stamp, realtime);
  // An unavailable coordinate is left out rather than written as 0, so receivers must test for the
  // member.
  if (!(flags & kPosXUnavailable)) o["X_mm"] = metres_to_mm(x);
  if (!(flags & kPosYUnavailable)) o["Y_mm"] = metres_to_mm(y);
  if (!(flags & kPosZUnavailable)) o["Z_mm"] = metres_to_mm(z);
  // The number starts at 2 and is built anew from two of the flags: neither gives 2, bit 0 gives
  // 3, bit 7 gives 130, both give 131.
  int f = 2;
  if (flags & kPosFlagsBit0) f += 1;
  if (flags & kPosFlagsBit7) f += 128;
  o["Flags"] = f;
  // lrint follows the current rounding mode; under the default one, halves go to the even number,
  // so 90.5 gives 90 and 91.5 gives 92.
  o["Angle_deg"] = int64_t(std::lrint(double(angle)));
  if (has_velocity) {
    o["Speed_X_mms"] = vx;
    o["Speed_Y_mms"] = vy;
    o["Speed_Z_mms"] = vz;
  }
  return one("RovikPos", std::move(o));
}

json_item beacon_position_json(int address, float x, float y, float z) {
  json_item o = json_item::object();
  o["Address"] = address;
  o["X_mm"] = metres_to_mm(x);
  o["Y_mm"] = metres_to_mm(y);
  o["Z_mm"] = metres_to_mm(z);
  return one("StationaryBeaconPos", std::move(o));
}

json_item imu_json(int address, uint64_t stamp, uint8_t realtime, const imu_sample& s) {
  json_item o = json_item::object();
  o["Address"] = address;
  put_stamp(o, stamp, realtime);
  // An item holds either the raw sensor members or the computed ones, never both, so receivers can
  // tell the two forms apart by the members present.
  if (s.raw) {
    o["Accel_x"] = s.accel_x;
    o["Accel_y"] = s.accel_y;
    o["Accel_z"] = s.accel_z;
    o["Gyro_x"] = s.gyro_x;
    o["Gyro_y"] = s.gyro_y;
    o["Gyro_z"] = s.gyro_z;
    o["Compass_x"] = s.compass_x;
    o["Compass_y"] = s.compass_y;
    o["Compass_z"] = s.compass_z;
  } else {
    o["Quaternion_w"] = s.quat_w;
    o["Quaternion_x"] = s.quat_x;
    o["Quaternion_y"] = s.quat_y;
    o["Quaternion_z"] = s.quat_z;
    o["Pos_x"] = s.pos_x;
    o["Pos_y"] = s.pos_y;
    o["Pos_z"] = s.pos_z;
    o["Velocity_x"] = s.vel_x;
    o["Velocity_y"] = s.vel_y;
    o["Velocity_z"] = s.vel_z;
  }
  return one("IMUData", std::move(o));
}

json_item raw_distances_json(const raw_distances_sample& d) {
  json_item o = json_item::object();
  o["RovikAddress"] = d.rovik;
  // Made an array at once, so that a sample with no usable beacon still sends [] and not null.
  json_item list = json_item::array();
  for (const auto& s : d.beacons) {
    // Address 0 marks an unused entry.
    if (s.beacon == 0) continue;
    json_item e = json_item::object();
    e["Address"] = s.beacon;
    e["Distance_mm"] = uint32_t(s.distance_mm);
    list.push_back(std::move(e));
  }
  o["Distances"] = std::move(list);
  return one("RawDistances", std::move(o));
}

json_item telemetry_json(const telemetry_sample& t) {
  json_item o = json_item::object();
  o["Address"] = t.address;
  o["Vbat_mv"] = t.vbat_mv;
  o["RSSI_dBm"] = t.rssi_dbm;
  return one("BeaconTelemetry", std::move(o));
}

json_item quality_json(uint16_t word) {
  json_item o = json_item::object();
  // The low byte is the address and the high byte the quality: 0x5A07 gives address 7 and quality
  // 90.
  o["Address"] = word & 0xFF;
  o["Quality"] = word >> 8;
  return one("LocationQUality", std::move(o));
}

std::string pad_to_eight(std::string text) {
  // The outer remainder keeps lengths that already fit unchanged: 13 gets 3 spaces, while 16 gets
  // 0 instead of 8.
  text.append((8 - text.size() % 8) % 8, ' ');
  return text;
}

std::string rest_destination_url(const std::string& rest_server) {
  if (rest_server.find("//") != std::string::npos) return rest_server;
  return "http://" + rest_server;
}

namespace {

bool equal_no_case(std::string_view a, std::string_view b) {
  // The size test comes first because std::equal reads as many characters of b as a has. The casts
  // are needed since tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Views into the text given to split_url, valid only while that text lives unchanged.
struct url_parts {
  std::string_view scheme, user_info, host;
};

// The scheme, the user information before '@' and the host name of a destination text;
// what follows the host (port, path, query) is the text after `host`.
url_parts split_url(std::string_view u) {
  url_parts p;
  const size_t s = u.find("://");
  if (s != std::string_view::npos) {
    p.scheme = u.substr(0, s);
    u.remove_prefix(s + 3);
  }
  const size_t at = u.find('@');
  const size_t first_cut = u.find_first_of("/?#");
  size_t host_start = 0;
  if (at != std::string_view::npos && (first_cut == std::string_view::npos || at < first_cut)) host_start = at + 1;
  p.user_info = u.substr(0, host_start);
  // Searching from host_start keeps the colon of "user:word@host" from ending the host early.
  const size_t host_end = u.find_first_of(":/?#", host_start);
  p.host = u.substr(host_start, host_end == std::string_view::npos ? std::string_view::npos : host_end - host_start);
  return p;
}

}  // namespace

bool same_host_name(const std::string& a, const std::string& b) { return equal_no_case(a, b); }

bool same_destination_url(const std::string& a, const std::string& b) {
  const url_parts pa = split_url(a), pb = split_url(b);
  if (!equal_no_case(pa.scheme, pb.scheme) || !equal_no_case(pa.host, pb.host) || pa.user_info != pb.user_info)
    return false;
  auto tail = [](const std::string& u, const url_parts& p) {
    const size_t end = size_t(p.host.data() - u.data()) + p.host.size();
    return std::string_view(u).substr(end);
  };
  return tail(a, pa) == tail(b, pb);
}

}  // namespace vz
