// What the device code asks of the robots area: the odometry window hears how the
// movement commands it sent came out; the user payload handlers that the records hold
// are made there and hear how their device files travelled.
#pragma once

#include <cstdint>
#include <vector>

#include "base/state/stand_ins.h"
#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;
class trobot_vodudoduz_parameters_robot;

class robots_link {
 public:
  virtual ~robots_link() = default;

  // A stop the odometry window waits for reached the robot.
  virtual void odometry_pending_stop(trobot_vodudoduz_parameters& device) = 0;
  // The outcome of a movement command of the odometry window.
  virtual void odometry_told(trobot_vodudoduz_parameters& device, bool ok) = 0;
};

class robots_stand_in : public robots_link, public stand_in {
 public:
  robots_stand_in() : stand_in("devices -> robot windows") {}
  void odometry_pending_stop(trobot_vodudoduz_parameters&) override {}
  void odometry_told(trobot_vodudoduz_parameters&, bool) override {}
};

// The robot window's waypoint upload, paced by the polling tick: the next item goes out
// once the robot acknowledged the one before.
class path_upload_pacer {
 public:
  virtual ~path_upload_pacer() = default;
  virtual bool is_item_acknowledged() = 0;
  virtual void send_next_path_item() = 0;
};

class path_upload_pacer_stand_in : public path_upload_pacer, public stand_in {
 public:
  path_upload_pacer_stand_in() : stand_in("devices -> robot window's path upload") {}
  bool is_item_acknowledged() override { return false; }
  void send_next_path_item() override {}
};

// The user payload handlers of the records.
class user_payload_link {
 public:
  virtual ~user_payload_link() = default;

  // A record being made gets its plain handler.
  virtual void give_plain_payload(trobot_vodudoduz_parameters& device) = 0;
  // The record's file read ended: the items read in order, the item count the device
  // reported, whether every item arrived.
  virtual void file_read_done(trobot_vodudoduz_parameters& device, uint16_t file_id,
                              const std::vector<filet_item>& items, int reported, bool ok) = 0;
  // The record's file write ended.
  virtual void file_written(trobot_vodudoduz_parameters& device, uint16_t file_id, bool ok) = 0;
  // The device list's selection changed (nullptr: none); the payload monitor follows it.
  virtual void device_selected(const trobot_vodudoduz_parameters* device) = 0;
  // An active robot record's polling turn: its settings files move one transfer at a time.
  virtual void robot_turn(trobot_vodudoduz_parameters_robot& robot) = 0;
  // The robot record reads all again or goes inactive: its settings files are read afresh.
  virtual void robot_reset(trobot_vodudoduz_parameters_robot& robot) = 0;
  // A robot's identity changed and the hardware pass reset its tree: the record's handler
  // lays its own rows and limits over it again.
  virtual void rebind_payload(trobot_vodudoduz_parameters& device) = 0;
};

class user_payload_stand_in : public user_payload_link, public stand_in {
 public:
  user_payload_stand_in() : stand_in("devices -> user payload handlers") {}
  void give_plain_payload(trobot_vodudoduz_parameters&) override {}
  void file_read_done(trobot_vodudoduz_parameters&, uint16_t, const std::vector<filet_item>&, int, bool) override {}
  void file_written(trobot_vodudoduz_parameters&, uint16_t, bool) override {}
  void device_selected(const trobot_vodudoduz_parameters*) override {}
  void robot_turn(trobot_vodudoduz_parameters_robot&) override {}
  void robot_reset(trobot_vodudoduz_parameters_robot&) override {}
  void rebind_payload(trobot_vodudoduz_parameters&) override {}
};

}  // namespace vz
