#include "firmware/fw_links.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

#include "base/state/global_state.h"
#include "base/util/mono_clock.h"

namespace vz {

namespace {
fw_link_set stand_in_links() {
  return {&shared_stand_in<fw_window_stand_in>(), &shared_stand_in<fw_flash_stand_in>(),
          &shared_stand_in<fw_network_stand_in>(), &shared_stand_in<fw_checks_stand_in>()};
}
}  // namespace

fw_link_set& fw_links() {
  static fw_link_set links = stand_in_links();
  return links;
}

void reset_fw_links() { fw_links() = stand_in_links(); }

void fw_process_messages() {
  if (QCoreApplication::instance() && !app_closing()) QCoreApplication::processEvents();
}

void fw_pump_messages() {
  static double last = 0;
  const double now = mono_now();
  if (now - last < 0.030) return;
  last = now;
  fw_process_messages();
}

void fw_flash_stand_in::wait_ms(int32_t ms) {
  const double until = mono_now() + ms / 1000.0;
  while (mono_now() < until) {
    fw_process_messages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace vz
