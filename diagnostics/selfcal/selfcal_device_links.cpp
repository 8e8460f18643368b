/*
 * Joins the self-calibration window to the device model in both directions. Requests of the window
 * go to the record selected in the robots list, which is looked up afresh on each call, so no
 * record pointer is held between calls. Block answers and device events come back the other way
 * and end in calls on the window. The objects that carry them hold nothing but a reference to the
 * window, which must outlive them.
 */
#include "diagnostics/selfcal/selfcal_device_links.h"

#include <cstring>

#include "devices/blocks/system_profile.h"
#include "devices/checks/check_helpers.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/selfcal/selfcal_window.h"

namespace vz {

namespace {

trobot_vodudoduz_parameters* selected_record() {
  trobots_list* list = robots_list();
  return list ? list->selected_device() : nullptr;
}

}  // namespace

// Without a list or a selection the defaults go back, with present false, which the window tests
// before it relies on the other fields.
selfcal_device selfcal_record_devices::selected() {
  selfcal_device s;
  const trobot_vodudoduz_parameters* d = selected_record();
  if (!d) return s;
  s.present = true;
  s.robot = dynamic_cast<const trobot_vodudoduz_parameters_robot*>(d) != nullptr;
  s.beacon_or_rovik = checks::is_beacon_or_rovik(*d);
  s.address = checks::address_row(*d);
  return s;
}

bool selfcal_record_devices::send_selfcal_command(uint8_t command, uint16_t threshold, uint8_t sensor_mask) {
  trobot_vodudoduz_parameters* d = selected_record();
  return d && ::vz::send_selfcal_command(*d, command, threshold, sensor_mask);
}

bool selfcal_record_devices::set_selfcal_limit(int32_t index, int32_t limit) {
  trobot_vodudoduz_parameters* d = selected_record();
  // The range is checked before the cast to uint8_t: an index of 256 would otherwise wrap to 0 and
  // change the first combination.
  if (!d || index < 0 || index >= kSelfcalCombinations) return false;
  return send_selfcal_command_5(*d, uint8_t(index), uint16_t(limit));
}

void selfcal_record_devices::read_state_again() {
  // Clearing the flag sends nothing itself; it marks the stored state as unread for the polling.
  if (trobot_vodudoduz_parameters* d = selected_record()) d->selfcal_read = false;
}

void selfcal_record_devices::sync_selfcal_sensor_mask() {
  if (trobot_vodudoduz_parameters* d = selected_record()) ::vz::sync_selfcal_sensor_mask(*d);
}

void selfcal_block_windows::selfcal_state(const trobot_vodudoduz_parameters& d,
                                          const ultrasound_ampl_selfcal_state& r) {
  if (selected_record() != &d) return;
  // The answer is copied byte for byte, so its struct must hold at least 34 bytes. The window
  // takes byte 0 as progress and the bytes after it as limits.
  std::array<uint8_t, 34> state{};
  std::memcpy(state.data(), &r, state.size());
  window_.state_received(state);
}

void selfcal_block_windows::selfcal_command_done(const trobot_vodudoduz_parameters& d, uint8_t command) {
  (void)d;
  window_.command_done(command);
}

void selfcal_follows_devices::listen(device_event_lists& events) {
  const std::string name = "self-calibration window";
  // The handlers capture this object, so it must live as long as they can be called.
  events.selfcal_window_asked.add(name, [this](const trobot_vodudoduz_parameters& device, int32_t mode) {
    open_selfcal_window(device, mode);
  });
  events.selfcal_poll_wanted.add(name, [this](int32_t address) { return selfcal_poll_wanted(address); });
  events.selected.add(name, [this](const trobot_vodudoduz_parameters* device) { device_selected(device); });
}

void selfcal_follows_devices::open_selfcal_window(const trobot_vodudoduz_parameters& device, int32_t mode) {
  (void)device;
  window_.open_window(mode);
}

bool selfcal_follows_devices::selfcal_poll_wanted(int32_t address) {
  return window_.selfcal_poll_wanted(address);
}

void selfcal_follows_devices::device_selected(const trobot_vodudoduz_parameters* device) {
  window_.device_selected(device ? device->selfcal_state : std::array<uint8_t, 34>{});
}

}  // namespace vz
