#include "diagnostics/hold/oscill_hold.h"

#include <cstdio>

#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/imu_block.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

namespace {

constexpr size_t kStatusTextLimit = 255;

std::string seconds_text(double seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", seconds);
  return buf;
}

std::string held_seconds() { return seconds_text(mono_now() - oscill_hold().oscill_hold_since); }

void lend(int32_t a) {
  if (!gparams().oscill_hat_fusion_off || a <= 0) return;
  trobot_vodudoduz_parameters* d = oscill_find_device(a);
  if (!d || !device_type_is_rovik(d->type_code)) return;
  const std::string rovik = "OSCILL-HAT: rovik " + std::to_string(a);
  if (!d->imu_read) {
    journal(rovik + " IMU block not read yet - its fusion stream is left as is");
    return;
  }
  auto* row = d->rows.imu_sensor_fusion_master;
  // A stream the operator switched off is not ours to switch on at the end.
  if (!row || !row->is_enabled()) return;
  row->set_enabled(false);
  // A write that cannot go out (no link, an unconfirmed unit) lends nothing: the unit
  // streams on, and neither the journal nor the status may say otherwise.
  if (!write_imu_params(*d, 0)) {
    row->set_enabled(true);
    return;
  }
  toscill_hold& h = oscill_hold();
  h.oscill_loan_address = a;
  h.oscill_loan_active = true;
  journal(rovik + " IMU fusion stream -> OFF for the oscilloscope (loan)");
}

void return_loan() {
  toscill_hold& h = oscill_hold();
  if (!h.oscill_loan_active) return;
  const int32_t a = h.oscill_loan_address;
  const std::string rovik = "OSCILL-HAT: rovik " + std::to_string(a);
  const std::string by_hand = " - fusion stream NOT returned (re-enable by hand: fusion " + std::to_string(a) + " on)";
  trobot_vodudoduz_parameters* d = oscill_find_device(a);
  if (!d || !d->rows.imu_sensor_fusion_master) {
    journal(rovik + " not in the list" + by_hand);
  } else {
    d->rows.imu_sensor_fusion_master->set_enabled(true);
    if (write_imu_params(*d, 0))
      journal(rovik + " IMU fusion stream -> ON again (loan returned)");
    else
      journal(rovik + " IMU block cannot be written" + by_hand);
  }
  h.oscill_loan_active = false;
  h.oscill_loan_address = 0;
}

}  // namespace

toscill_hold& oscill_hold() {
  static toscill_hold hold;
  return hold;
}

trobot_vodudoduz_parameters* oscill_find_device(int32_t address) {
  trobots_list* list = robots_list();
  if (!list) return nullptr;
  trobot_vodudoduz_parameters* found = nullptr;
  const trobot_vodudoduz_parameters* d0 = list->device0();
  list->for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (found || &d == d0 || !d.active || !d.rows.device_address) return;
    if (d.rows.device_address->value() == address) found = &d;
  });
  return found;
}

void oscill_hold_begin(int32_t emitter) {
  if (!gparams().oscill_hat) return;
  toscill_hold& h = oscill_hold();
  if (!h.oscill_hold_active) {
    h.oscill_hold_active = true;
    h.oscill_hold_since = mono_now();
    h.oscill_emitter_address = emitter;
    journal("OSCILL-HAT on: RHU fused records not drawn while the oscilloscope is open (emitter " +
            std::to_string(emitter) + ")");
    lend(emitter);
    return;
  }
  // Compared with the emitter, not the loan: a beacon whose stream could not be lent
  // would otherwise be tried again, with its journal line, at every request tick.
  if (emitter == h.oscill_emitter_address) return;
  h.oscill_emitter_address = emitter;
  return_loan();
  lend(emitter);
}

void oscill_hold_end() {
  toscill_hold& h = oscill_hold();
  // Not gated by the setting: a loan made before it was switched off must still go back.
  if (!h.oscill_hold_active) return;
  return_loan();
  h.oscill_hold_active = false;
  h.oscill_emitter_address = 0;
  journal("OSCILL-HAT off: RHU fused records drawn again (was on for " + held_seconds() + " s)");
}

std::string oscill_hold_status_text() {
  const global_params& p = gparams();
  const toscill_hold& h = oscill_hold();
  std::string text;
  if (!p.oscill_hat) {
    text = "oscillhat: switch OFF (global_params.ini oscill_hat=0) - the oscilloscope borrows nothing";
  } else if (!h.oscill_hold_active) {
    text = "oscillhat: idle (switch on, fusion_off=" + std::to_string(p.oscill_hat_fusion_off ? 1 : 0) +
           ") - nothing loaned";
  } else {
    text = "oscillhat: ACTIVE for " + held_seconds() + " s - RHU fused records not drawn";
    text += h.oscill_loan_active ? "; rovik " + std::to_string(h.oscill_loan_address) + " fusion stream OFF (loan)"
                                 : std::string("; no rovik stream loaned");
  }
  if (text.size() > kStatusTextLimit) text.resize(kStatusTextLimit);
  return text;
}

}  // namespace vz
