// The rows of received signal strength that look past their own device: the strength
// the other end of the link heard (the modem's report for a beacon, or the beacon's for
// the modem), what the RHU receiver hears of a mobile beacon's stream, and the beacons a
// mobile beacon overhears. Their captions name the device they speak of.
#pragma once

#include <cstdint>
#include <string>

#include "devices/params/number_rows.h"

namespace vz {

// An RSSI row: integer, unbounded, shown only (flags 5).
class trssi_view_row : public tvodudoduz_parameter_int {
 public:
  trssi_view_row(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device);
  std::string caption() override;
  std::string hint() const override { return hint_text; }

 protected:
  // The caption's text without the indentation of its depth.
  virtual std::string own_caption() const = 0;
};

// "RSSI to n012, dBm": the strength at the far end of the device's link.
class tvodudoduz_parameter_rssi_to : public trssi_view_row {
 public:
  using trssi_view_row::trssi_view_row;
  const char* kind_name() const override { return "rssi_to"; }
  std::string value_text() const override;

 protected:
  std::string own_caption() const override;
};

// The mobile beacon's fusion stream as the RHU receiver hears it.
class tvodudoduz_parameter_rssi_to_rhu : public trssi_view_row {
 public:
  tvodudoduz_parameter_rssi_to_rhu(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device);
  const char* kind_name() const override { return "rssi_to_rhu"; }
  std::string value_text() const override;

 protected:
  std::string own_caption() const override { return "RSSI to RHU, dBm"; }
};

// One of the beacons a mobile beacon overheard in the last 5 s, by peer address.
class tvodudoduz_parameter_rssi_from_beacon : public trssi_view_row {
 public:
  tvodudoduz_parameter_rssi_from_beacon(tsymb_vodudoduz_devices_list* list,
                                        trobot_vodudoduz_parameters_basedev* device);
  const char* kind_name() const override { return "rssi_from_beacon"; }
  std::string value_text() const override;
  int32_t slot = 0;  // 0..3

 protected:
  std::string own_caption() const override;

 private:
  bool heard(int32_t& peer, int32_t& dbm) const;
};

}  // namespace vz
