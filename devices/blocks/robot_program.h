// A robot's waypoint program goes to the robot one item at a time, each as a movement-control
// command of its own (command 3), through the record's second movement-control request, so
// that the robot window's manual commands never replace an item still queued. An empty
// program is one waypoint command with nothing in it: the robot drops the route it holds.
#pragma once

#include <array>
#include <cstdint>

#include "devices/requests/control_requests.h"

namespace vz {

class trobot_vodudoduz_parameters;

// The record's request slot of the program items.
constexpr int kProgramItemSlot = 1;
constexpr uint8_t kProgramItemCommand = 3;
constexpr uint8_t kEmptyProgramKind = 6;

// One item: its kind, its index in the program, its three values, the number of items and
// the six parameter bytes.
movement_control_command program_item_command(uint8_t kind, uint8_t index, int32_t value1, int32_t value2,
                                              int32_t value3, uint8_t item_count,
                                              const std::array<uint8_t, 6>& parameters);
// Queues one item for the robot; false when the record takes no movement commands.
bool send_program_item(trobot_vodudoduz_parameters& robot, const movement_control_command& item);
// The same, with done hearing whether the robot took the item.
bool send_program_item(trobot_vodudoduz_parameters& robot, const movement_control_command& item,
                       trobot_async_write_movement_control::completion done);
// The empty program, at once.
bool upload_empty_program(trobot_vodudoduz_parameters& robot);

}  // namespace vz
