/*
 * Turns the map view's modem buttons into changes on device 0's record, in the shared modem state
 * and in the actions log. Methods that need the record fetch the list through list_() and pass it
 * to device0_of, so a missing list or device 0 reads as false and turns a write into nothing. The
 * two-submaps mode sits in modem_state() instead and works with no device present. Setters only
 * store a value; the block writes are separate calls.
 */
#include "map/links/map_modem_on_device0.h"

#include <string_view>

#include "base/device_helpers/shared_objects.h"
#include "base/logs/actions_log.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

trobot_vodudoduz_parameters* device0_of(trobots_list* list) { return list ? list->device0() : nullptr; }

// The map's rows of the actions log, by the text the buttons give.
struct action_row {
  std::string_view text;
  bool (*log)(int32_t number, bool on);
};
// The lambdas capture nothing, which lets them convert to the plain function pointer in log. The
// whole-map row ignores the number.
constexpr action_row kActionRows[] = {
    {"map mirror", [](int32_t, bool on) { return log_action_map_mirror(on); }},
    {"submap mirror", [](int32_t n, bool on) { return log_action_submap_mirror(n, on); }},
    {"submap ceiling", [](int32_t n, bool on) { return log_action_submap_ceiling(n, on); }},
    {"submap freeze", [](int32_t n, bool on) { return log_action_submap_freeze(n, on); }},
};

}  // namespace

bool map_modem_on_device0::exists() { return device0_of(list_()) != nullptr; }

bool map_modem_on_device0::is_active_modem() {
  const trobot_vodudoduz_parameters* d0 = device0_of(list_());
  return d0 && d0->is_active_modem();
}

bool map_modem_on_device0::map_mirror() {
  const trobot_vodudoduz_parameters* d0 = device0_of(list_());
  return d0 && d0->map_mirror;
}

void map_modem_on_device0::set_map_mirror(bool on) {
  if (trobot_vodudoduz_parameters* d0 = device0_of(list_())) d0->map_mirror = on;
}

void map_modem_on_device0::write_submap_params() {
  // The vz:: prefix is needed: inside the class the bare name finds this method and hides the
  // namespace function.
  if (trobot_vodudoduz_parameters* d0 = device0_of(list_())) vz::write_submap_params(*d0, 0, true, 1);
}

void map_modem_on_device0::write_router_params() {
  if (trobot_vodudoduz_parameters* d0 = device0_of(list_())) vz::write_router_params(*d0, false, false);
}

// A number outside the submaps' range names no submap and is not sent.
void map_modem_on_device0::send_submap_command(int command, int number) {
  trobot_vodudoduz_parameters* d0 = device0_of(list_());
  // The range test precedes the narrowing to a byte; without it 256 would become 0 and name submap
  // 0. A command may be 255, a submap number may not.
  if (!d0 || command < 0 || command > 255 || number < 0 || number > 254) return;
  vz::send_submap_command(*d0, uint8_t(command), uint8_t(number));
}

bool map_modem_on_device0::two_submap_mode() { return modem_state().submap_mode; }

void map_modem_on_device0::set_two_submap_mode(bool on) { modem_state().submap_mode = on; }

void map_modem_on_device0::action_log(const std::string& text, int number, bool value) {
  for (const action_row& row : kActionRows)
    if (row.text == text) {
      row.log(number, value);
      return;
    }
}

}  // namespace vz
