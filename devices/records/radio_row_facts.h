// What the radio register rows of a device record know of it: the chip kind its radio
// block answer set, its model for the crystal, and its radio system profile.
#pragma once

#include "devices/params/radio_register_rows.h"

namespace vz {

class trobot_vodudoduz_parameters;
class tsymb_vodudoduz_devices_list;

class trecord_radio_facts : public tradio_row_device {
 public:
  explicit trecord_radio_facts(const trobot_vodudoduz_parameters& d) : d_(d) {}
  int32_t radio_chip() const override;
  bool old_gen_beacon_or_rovik() const override;
  // From the profile the record's "Profile" row selects: its named channels (none: -1)
  // and its frequency range (every frequency without a profile).
  int32_t profile_channel_code(int32_t entry) const override;
  int32_t profile_channel_entry(int32_t code) const override;
  bool profile_allows_frequency(double mhz) const override;
  bool channel_shows_hopping() const override { return false; }
  bool is_modem() const override;
  int32_t reported_address() const override;

 private:
  const trobot_vodudoduz_parameters& d_;
};

// Makes the rows of both radio blocks of a record, ready for its tree to place.
void make_radio_rows(trobot_vodudoduz_parameters& d, tsymb_vodudoduz_devices_list* list);

}  // namespace vz
