// What the display of received frames needs of the rest of the program: the submaps
// (receive distance limits and their range factor) and the device the window follows
// (its layout, a pending settings write, the unit pair, the amplifier). The acoustic
// constants come from the robots' acoustics, which have links of their own. Both links
// start as named stand-ins with the neutral answer (no submaps, no device).
#pragma once

#include <cstdint>
#include <vector>

#include "base/state/stand_ins.h"

namespace vz {

// The distance limit of one submap.
struct submap_range {
  bool limited = false;  // the submap limits distances
  float limit_m = 0;
};

class frames_submaps {
 public:
  virtual ~frames_submaps() = default;
  // The submaps that hold the unit at the address.
  virtual std::vector<submap_range> submaps_with(uint8_t address) = 0;
  // 2 when a submap limits distances beyond 64 m, else 1: header positions are halved.
  virtual float distance_range_factor() = 0;
};

class frames_submaps_stand_in : public frames_submaps, public stand_in {
 public:
  frames_submaps_stand_in() : stand_in("received frames -> submaps") {}
  std::vector<submap_range> submaps_with(uint8_t) override { return {}; }
  float distance_range_factor() override { return 1; }
};

// The receiving and the transmitting unit of the frames shown.
struct unit_pair {
  uint8_t receiving = 0;
  uint8_t transmitting = 0;
};

class frames_device {
 public:
  virtual ~frames_device() = default;
  // The window follows a device.
  virtual bool exists() = 0;
  // The device sends the detection windows of the newer header layout.
  virtual bool newer_layout() = 0;
  // Its ultrasound settings write is queued: frames until then show the old settings.
  virtual bool ultrasound_write_queued() = 0;
  virtual unit_pair units() = 0;
  // Sets the device's amplifier row and sends the ultrasound settings.
  virtual void write_amplifier(int32_t value) = 0;
};

class frames_device_stand_in : public frames_device, public stand_in {
 public:
  frames_device_stand_in() : stand_in("received frames -> current device") {}
  bool exists() override { return false; }
  bool newer_layout() override { return false; }
  bool ultrasound_write_queued() override { return false; }
  unit_pair units() override { return {}; }
  void write_amplifier(int32_t) override {}
};

struct frames_links {
  frames_submaps* submaps = &shared_stand_in<frames_submaps_stand_in>();
  frames_device* device = &shared_stand_in<frames_device_stand_in>();
};

// The one set of links of the run (GUI thread).
frames_links& received_frames_links();

}  // namespace vz
