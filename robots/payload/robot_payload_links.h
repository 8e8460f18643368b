// What the robot payload base needs of the device code: the robot parameter block built
// from the robot's rows and sent to it. The wiring plugs the device code's writer; until
// then, and in tests, a named stand-in takes the call.
#pragma once

#include "base/state/stand_ins.h"

namespace vz {

class trobot_vodudoduz_parameters;

class robot_params_writer {
 public:
  virtual ~robot_params_writer() = default;
  // Queues the write of the robot parameter block from the record's robot rows.
  virtual void write_robot_params(trobot_vodudoduz_parameters& robot) = 0;
};

class robot_params_writer_stand_in : public robot_params_writer, public stand_in {
 public:
  robot_params_writer_stand_in() : stand_in("robots -> robot parameter block write") {}
  void write_robot_params(trobot_vodudoduz_parameters&) override {}
};

robot_params_writer*& robot_params_link();

}  // namespace vz
