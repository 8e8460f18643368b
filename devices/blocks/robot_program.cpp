#include "devices/blocks/robot_program.h"

#include "devices/records/device_record.h"

namespace vz {

namespace {
// Neither the odometry window (0, whose command 3 is a stop it awaits) nor the odometry
// commands (1) hear of a program item: the robot window follows its items by completion.
constexpr uint8_t kProgramItemOutcome = 2;
}  // namespace

movement_control_command program_item_command(uint8_t kind, uint8_t index, int32_t value1, int32_t value2,
                                              int32_t value3, uint8_t item_count,
                                              const std::array<uint8_t, 6>& parameters) {
  movement_control_command c{};
  c.command = kProgramItemCommand;
  c.direction = kind;
  c.speed = index;
  c.values[0] = value1;
  c.values[1] = value2;
  c.values[2] = value3;
  c.byte16 = item_count;
  c.assisted = parameters[0];
  for (size_t i = 1; i < parameters.size(); ++i) c.bytes18_22[i - 1] = parameters[i];
  return c;
}

bool send_program_item(trobot_vodudoduz_parameters& robot, const movement_control_command& item) {
  return send_program_item(robot, item, nullptr);
}

bool send_program_item(trobot_vodudoduz_parameters& robot, const movement_control_command& item,
                       trobot_async_write_movement_control::completion done) {
  return robot.request_in_slot<trobot_async_write_movement_control>(kProgramItemSlot)
      .start(item, false, kProgramItemOutcome, std::move(done), nullptr);
}

bool upload_empty_program(trobot_vodudoduz_parameters& robot) {
  return send_program_item(robot, program_item_command(kEmptyProgramKind, 0, 0, 0, 0, 0, {}));
}

}  // namespace vz
