/*
 * Base answers for a source of default-settings portions: each one returns nullopt, so a provider
 * overrides only what it has. An empty vector would count as a portion that is present, unlike
 * nullopt.
 */
#include "devices/requests/defaults_portions.h"

namespace vz {

std::optional<portion_bytes> defaults_portions::portion(const trobot_vodudoduz_parameters&, int) {
  return std::nullopt;
}

std::optional<portion_bytes> defaults_portions::radio_portion(const trobot_vodudoduz_parameters&, int, bool) {
  return std::nullopt;
}

std::optional<portion_bytes> defaults_portions::modem_radio_portion(const trobot_vodudoduz_parameters&, int, bool) {
  return std::nullopt;
}

std::optional<portion_bytes> defaults_portions::rf_scan_profile_portion(const trobot_vodudoduz_parameters&, int) {
  return std::nullopt;
}

std::optional<portion_bytes> defaults_portions::router_timings(const trobot_vodudoduz_parameters&) {
  return std::nullopt;
}

}  // namespace vz
