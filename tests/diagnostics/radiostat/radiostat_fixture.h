// The statistics and search windows off screen over the program's device list, queue and
// library, against devsim on a pseudo-terminal: device 0 is a modem whose version is
// known; the windows read the list through the program's own adapters and hear the device
// code through a link like the program's.
#pragma once

#include <QTableWidget>

#include <string>
#include <vector>

#include "base/state/global_state.h"
#include "devices/blocks/network_fixture.h"
#include "devices/links/radio_stats_link.h"
#include "devices/polling/poll_request_items.h"
#include "devices/polling/polling_scheduler.h"
#include "devices/requests/modem_requests.h"
#include "diagnostics/links/radio_stat_devices_on_device_list.h"
#include "diagnostics/links/rf_search_network_on_device_list.h"
#include "diagnostics/radiostat/radiostat_links.h"
#include "diagnostics/radiostat/window/radio_stat_form.h"
#include "support/fake_clock.h"
#include "support/qt_app.h"

namespace testsupport {

class stats_window_link : public vz::radio_stats_link {
 public:
  explicit stats_window_link(vz::Tradio_stat_form& form) : form_(form) {}
  bool window_shown() override { return form_.isVisible(); }
  void device_rows_changed() override { form_.rebuild_device_rows(); }
  void device_counters(uint8_t address, uint32_t requests, uint32_t fails, int32_t rssi, int32_t rssi_to) override {
    form_.update_device_counters(address, requests, fails, rssi, rssi_to);
  }

 private:
  vz::Tradio_stat_form& form_;
};

// The map window exists and holds nothing back: every beat polls.
class polling_everything : public vz::polling_host_stand_in {
 public:
  bool map_window_exists() override { return true; }
};

class radiostat_devsim : public network_test {
 protected:
  void SetUp() override {
    qt_app();
    network_test::SetUp();
    // The routed list is read only while the library speaks the program's interface.
    vz::check_tessaro_api([](int32_t v[4]) {
      v[0] = vz::kExpectedTessaroApi;
      return true;
    });
    saved_ = vz::radiostat_links();
    vz::radiostat_links().devices = &devices;
    vz::radiostat_links().network = &network;
  }
  void TearDown() override {
    vz::radiostat_links() = saved_;
    vz::check_tessaro_api({});
    network_test::TearDown();
  }
  // A device of the simulated network only; the device list learns of it from the modem.
  void on_network(uint8_t address, uint8_t type) {
    devsim::identity id;
    id.type_code = type;
    id.fw_major = 8;
    id.fw_minor = 47;
    sim.net.add_device(address, id);
  }
  // The modem's routed devices list, as the 100 ms beat reads it.
  void read_modem_list() {
    d0->request<vz::trobot_async_read_routed_devices_list>().start();
    drain();
  }
  // The modem's counters of a device in its routed-device block (data bytes 6 and 8).
  void modem_counters(uint8_t address, uint16_t requests, uint16_t fails) {
    std::vector<uint8_t> block(28, 0);
    block[6] = uint8_t(requests);
    block[7] = uint8_t(requests >> 8);
    block[8] = uint8_t(fails);
    block[9] = uint8_t(fails >> 8);
    sim.net.device(address)->set_register(0x5002, block);
  }
  static std::vector<std::vector<std::string>> grid(const QTableWidget& g) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < g.rowCount(); ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < g.columnCount(); ++c) row.push_back(g.item(r, c) ? g.item(r, c)->text().toStdString() : "");
      rows.push_back(row);
    }
    return rows;
  }

  vz::radio_stat_devices_on_device_list devices{&list};
  vz::rf_search_network_on_device_list network{&list};

 private:
  vz::radiostat_link_set saved_;
};

}  // namespace testsupport
