// What the robot payload base needs of the device code: the robot parameter block built
// from the robot's rows and sent to it. The wiring plugs the device code's writer; until
// then, and in tests, a named stand-in takes the call.
#pragma once

#include <cstdint>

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

struct rovik_info_record;

// Where a mobile beacon's decoded handover telemetry goes (the handover telemetry window
// picks the beacon it shows); called on the GUI thread for every record of every device.
class rovik_info_sink {
 public:
  virtual ~rovik_info_sink() = default;
  virtual void rovik_info(uint8_t address, const rovik_info_record& record) = 0;
};

class rovik_info_sink_stand_in : public rovik_info_sink, public stand_in {
 public:
  rovik_info_sink_stand_in() : stand_in("robots -> handover telemetry window") {}
  void rovik_info(uint8_t, const rovik_info_record&) override {}
};

rovik_info_sink*& rovik_info_link();

}  // namespace vz
