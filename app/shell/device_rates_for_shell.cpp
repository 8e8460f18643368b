/*
 * Passes update rates to device 0's parameter rows and reads its location update mode. Each call
 * finds the row afresh through the list, and a missing list, device or row turns a write into
 * nothing.
 */
#include "app/shell/device_rates_for_shell.h"

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

std::optional<int32_t> device0_rate_rows::location_update_mode() {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0) return std::nullopt;
  // A missing row gives 0, while a missing device 0 gave none above, so callers can tell the two
  // apart.
  return d0->rows.location_update_mode ? d0->rows.location_update_mode->value() : 0;
}

tvodudoduz_parameter_float* device0_rate_rows::system_row() {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  return d0 ? d0->rows.system_update_rate : nullptr;
}

tvodudoduz_parameter_float* device0_rate_rows::rovik_row() {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  return d0 ? d0->rows.rovik_update_rate : nullptr;
}

void device0_rate_rows::set_system_rate_row(double rate) {
  if (tvodudoduz_parameter_float* row = system_row()) row->set_value(rate);
}

void device0_rate_rows::set_rovik_rate_row(double rate, bool no_data) {
  tvodudoduz_parameter_float* row = rovik_row();
  if (!row) return;
  if (no_data) {
    row->set_no_data();
    return;
  }
  row->set_value(rate);
  row->clear_no_data();
}

void device0_rate_rows::show_rovik_fix_rate_row(bool has, double rate) {
  tvodudoduz_parameter_float* row = rovik_row();
  if (!row) return;
  row->value_known = has;
  // The stored number and the no-data mark stay as they were; only value_known changes.
  if (!has) return;
  row->clear_no_data();
  // A rate equal to the stored one, say 8.0 after 8.0, skips set_value.
  if (row->value() != rate) row->set_value(rate);
}

}  // namespace vz
