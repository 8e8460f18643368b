#include "diagnostics/radio/radio_links.h"

namespace vz {

namespace {
radio_link_set defaults_set() {
  return {&shared_stand_in<radio_devices_stand_in>(), &shared_stand_in<radio_program_stand_in>()};
}
}  // namespace

radio_link_set& radio_links() {
  static radio_link_set links = defaults_set();
  return links;
}

void reset_radio_links() { radio_links() = defaults_set(); }

}  // namespace vz
