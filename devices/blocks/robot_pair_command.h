// The robot's pairing of its two mobile beacons, switched by robot command 22 (data byte 1
// on, 2 off) through the robot record's parameters write. One value is kept for all robots:
// nothing goes out while that write is still queued or when the value equals the last one
// sent, and an "on" within 3 s of an "off" waits, so a fusion flickering at its edge does not
// toggle the robots with every check. True when the command was queued.
#pragma once

namespace vz {

class trobot_vodudoduz_parameters_robot;

bool send_robot_pair_command(trobot_vodudoduz_parameters_robot& robot, bool on);

}  // namespace vz
