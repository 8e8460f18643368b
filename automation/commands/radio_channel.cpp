/*
 * Works out a channel's carrier frequency from the base and spacing rows of a device's main radio
 * block and compares it with the band of the selected system profile. The verdict carries both a
 * flag and a text, so a command can refuse a channel or pass on a doubt. Moving the modem's
 * channel is a separate step that does no band check, so a caller that wants one runs band_check
 * first. The lookups answer null when the device they look for is absent, and callers must test
 * for that.
 */
#include "automation/commands/radio_channel.h"

#include <algorithm>
#include <cmath>

#include "automation/commands/command_text.h"
#include "automation/journal/events_journal.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/system_profile.h"
#include "devices/defaults/system_profiles.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

namespace {

const tradio_set_rows* main_rows(const trobot_vodudoduz_parameters* d) {
  return d ? d->radio_block.rows.get() : nullptr;
}

}  // namespace

// The base row is in MHz and the spacing row in kHz, hence the division: base 433.0 and spacing 25
// put channel 4 at 433.1 MHz.
float channel_frequency_mhz(const trobot_vodudoduz_parameters* d, int channel) {
  const tradio_set_rows* rows = main_rows(d);
  if (!rows || !rows->fbase || !rows->chan_spacing) return 0;
  const double base = rows->fbase->value();
  const double spacing_khz = rows->chan_spacing->value();
  return float(base + double(channel) * spacing_khz / 1000.0);
}

const tsystem_profile* modem_system_profile(const trobot_vodudoduz_parameters* d) {
  return d ? selected_system_profile(*d) : nullptr;
}

int highest_channel_in_band(const trobot_vodudoduz_parameters* d) {
  const tsystem_profile* profile = modem_system_profile(d);
  const tradio_set_rows* rows = main_rows(d);
  if (!profile || !rows || !rows->fbase || !rows->chan_spacing) return -1;
  const double spacing_mhz = rows->chan_spacing->value() / 1000.0;
  // Written as a negated comparison so that a NaN spacing is turned away together with zero and
  // negative ones, before the division.
  if (!(spacing_mhz > 0)) return -1;
  const double span = (double(profile->freq_max) - rows->fbase->value()) / spacing_mhz;
  // The span is clamped while still a double, because converting an out-of-range double to int is
  // undefined. With base 433, upper limit 434 and spacing 0.025 MHz it is about 40 channels.
  const double highest = std::trunc(std::clamp(span, -1.0, 1000.0));
  return std::clamp(int(highest), 0, 255);
}

// Without a system profile ok stays true but reason is filled, so a caller must look at both: ok
// decides the refusal, reason may still hold a warning.
band_verdict band_check(const trobot_vodudoduz_parameters* d, int channel) {
  band_verdict v;
  v.frequency = channel_frequency_mhz(d, channel);
  const tsystem_profile* profile = modem_system_profile(d);
  if (!profile) {
    v.reason = "band NOT VERIFIED (system profile unknown)";
    return v;
  }
  if (profile->frequency_in_range(v.frequency)) return v;
  v.ok = false;
  v.reason = "channel " + std::to_string(channel) + " = " + fixed_text(v.frequency, 3) +
             " MHz is OUTSIDE the band of profile \"" + profile->name + "\" (" + fixed_text(profile->freq_min, 3) +
             ".." + fixed_text(profile->freq_max, 3) + " MHz); the highest channel that still fits is " +
             std::to_string(highest_channel_in_band(d));
  return v;
}

trobot_vodudoduz_parameters* active_modem() {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  return d0 && d0->active && device_type_is_modem(d0->type_code) ? d0 : nullptr;
}

int radio_address_of(const trobot_vodudoduz_parameters& d) {
  return d.rows.device_address ? int(d.rows.device_address->value()) : int(d.radio_address);
}

trobot_vodudoduz_parameters* port_rhu() {
  trobots_list* list = robots_list();
  if (!list) return nullptr;
  for (const auto& unit : list->units())
    if (device_is_rhu(unit.get())) return unit.get();
  return nullptr;
}

int modem_channel_switch(int new_channel, const std::string& reason) {
  trobot_vodudoduz_parameters* d0 = active_modem();
  if (!d0 || !d0->radio_block.rows || !d0->radio_block.rows->channel) return -1;
  tvodudoduz_parameter_channel& row = *d0->radio_block.rows->channel;
  // Read before set_channel, since both the journal's return command and the answer need the
  // previous channel.
  const int old = row.raw;
  events_journal_add("MODEMCH: modem main channel " + std::to_string(old) + " -> " + std::to_string(new_channel) +
                     " (" + reason + "; return = modemch " + std::to_string(old) + ")");
  row.set_channel(new_channel);
  mark_radio_block_for_write(*d0, d0->radio_block);
  return old;
}

profile_switch_link*& profile_switch_target() {
  static profile_switch_link* link = nullptr;
  return link;
}

}  // namespace vz
