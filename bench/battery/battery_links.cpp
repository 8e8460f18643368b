/*
 * Carries the battery test's requests to the device list: waking a group's units, releasing the
 * others, having the modem's router block written and looking up a unit's CPU text. Each request
 * fetches the list anew through list(), and a missing list or device makes it a no-op or an empty
 * answer. The base class supplies the clock, the date stamp and the picture folder.
 */
#include "bench/battery/battery_links.h"

#include "base/queue/async_queue_db.h"
#include "base/util/date_time.h"
#include "base/util/file_stamps.h"
#include "bench/run_folder.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

constexpr float kPollingPauseSeconds = 3;

}  // namespace

double battery_test_devices::now() { return now_local_days(); }
std::string battery_test_devices::today_stamp() { return file_stamp_date(); }
std::string battery_test_devices::picture_folder() { return tests_run_folder(); }

// A list given at construction wins; otherwise the program's list is asked for at each call and
// never kept here.
trobots_list* battery_list_devices::list() const { return list_ ? list_ : robots_list(); }

bool battery_list_devices::list_exists() { return list() != nullptr; }

void battery_list_devices::prepare_group(int32_t first, int32_t last) {
  trobots_list* l = list();
  if (!l) return;
  for (int32_t a = 1; a <= 254; ++a) {
    trobot_vodudoduz_parameters* d = l->find_device_by_address(a);
    if (!d) continue;
    if (a >= first && a <= last) {
      d->use_and_wake();
    } else if (d->active) {
      write_routed_device_params(*d, 1, false);
    }
  }
  pause_device_polling(kPollingPauseSeconds);
}

void battery_list_devices::write_modem_settings() {
  trobots_list* l = list();
  trobot_vodudoduz_parameters* d0 = l ? l->device0() : nullptr;
  if (!d0) return;
  // The flag stays until a router write completes, so a write refused now goes out with
  // the next commit of device 0's changes.
  d0->battery_router_write_asked = true;
  write_router_params(*d0, false, false);
}

std::optional<std::string> battery_list_devices::cpu_text(uint8_t address) {
  trobots_list* l = list();
  const trobot_vodudoduz_parameters* d = l ? l->find_device_by_address(address) : nullptr;
  if (!d) return std::nullopt;
  return netgate::cpu_text(*d);
}

}  // namespace vz
