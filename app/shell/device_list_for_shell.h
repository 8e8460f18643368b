// The device list as the main window reads it: the connection text's facts (device 0 on the
// main port and the units on ports of their own), the list's existence, its selection, its
// bar and device 0's state, the automatic beacon detection setting. The list is looked up at
// every call: it is made after the main window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/shell/device_rates_for_shell.h"
#include "app/shell/main_window_links.h"

namespace vz {

class trobots_list;

// What the connection text says of the units: device 0 on the main port and the units on
// ports of their own, by their model captions, and whether device 0 is the main modem.
class connection_view_on_device_list final : public connection_view {
 public:
  explicit connection_view_on_device_list(trobots_list* (*list)()) : list_(list) {}
  void fill_connection(connection_facts& facts) override;

 private:
  trobots_list* (*list_)();
};

class device_list_view_on_device_list final : public device_list_view {
 public:
  explicit device_list_view_on_device_list(trobots_list* (*list)()) : list_(list), rates_(list) {}
  bool exists() override;
  std::optional<int32_t> location_update_mode() override { return rates_.location_update_mode(); }
  void set_system_rate_row(double rate) override { rates_.set_system_rate_row(rate); }
  void set_rovik_rate_row(double rate, bool no_data) override { rates_.set_rovik_rate_row(rate, no_data); }
  void show_rovik_fix_rate_row(bool has, double rate) override { rates_.show_rovik_fix_rate_row(has, rate); }
  void update_selected_applicability() override;
  bool high_resolution_mode() override;
  // The setting, saved when it changes.
  bool beacons_autodetect() override;
  void set_beacons_autodetect(bool on) override;
  void relayout_device_buttons() override;
  bool selected_is_robot() override;
  bool selected_is_device0() override;
  std::optional<uint8_t> selected_type_code() override;
  bool device0_active() override;
  bool device0_link_stale() override;
  bool port_opened() override;
  void deactivate_all() override;
  bool usb_ports_list_changed() override;
  void refresh_ext_usb_units() override;
  void set_tx_radio_block_policy(bool on, bool persist, const std::string& source) override;

 private:
  trobots_list* (*list_)();
  device0_rate_rows rates_;
};

}  // namespace vz
