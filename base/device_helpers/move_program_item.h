// One step of a robot's movement program as the robot takes it: the robot window builds the
// program of them, the map's waypoint editor draws and edits the waypoints among them and
// the robot files keep them.
#pragma once

#include <cstdint>

namespace vz {

#pragma pack(push, 1)
// One step of a robot program (300 bytes, little-endian); waypoints are kind 6.
struct tmove_program_item {
  uint8_t kind;
  uint8_t reserved1[3];
  int32_t x, y, z;  // centimetres
  uint8_t byte16;
  uint8_t reserved17[3];
  int32_t link;  // the marker number the waypoint carries in the program; -1 none
  uint8_t bytes24[4];
  uint8_t directed;
  uint8_t reserved29[3];
  int32_t heading;  // whole degrees 0..359, counter-clockwise from the x axis
  uint8_t qr;
  uint8_t message;
  uint8_t reserved38[2];
  float value;  // shown with the message flag
  uint8_t byte44;
  uint8_t rest[255];
};
#pragma pack(pop)
static_assert(sizeof(tmove_program_item) == 300);

constexpr uint8_t kWaypointKind = 6;

// Offsets 0 to 44 cleared, the value 0.5.
void waypoint_init(tmove_program_item& item);

}  // namespace vz
