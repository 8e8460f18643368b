/*
 * A profile starts from the values of set_defaults and takes over what its ini file holds, so a
 * key that is absent or does not fit its field leaves the earlier value standing. The list is
 * built once, in its constructor: the folder's file names are filtered and sorted, each file's id
 * and band are checked, and only then is the profile read in full. Register values come through
 * the loader, which is used during reading and not kept. Later lookups go by the pair of id and
 * band or by position in the list.
 */
#include "devices/defaults/system_profiles.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "base/settings/settings_readers.h"
#include "devices/defaults/defaults_expansion.h"
#include "devices/defaults/defaults_settings.h"

namespace vz {

namespace {

// The position here is the chip index used for register_file, registers and the loader's chip
// argument, so another order would put register values under the wrong chip.
constexpr const char* kChipKeys[3] = {"Radio_CC1101", "Radio_CC1200", "Radio_CC1120"};

// An integer that its field cannot hold (300 for a band byte) counts as absent rather
// than being cut to a different value.
template <typename T>
bool fits_field(int64_t v) {
  // The limits are compared as int64_t, so T must be a type whose whole range fits in one; the
  // maximum of uint64_t would turn into -1 and refuse every value.
  return v >= int64_t(std::numeric_limits<T>::min()) && v <= int64_t(std::numeric_limits<T>::max());
}

// Leaves out as it was when the key is absent or does not fit: Band_Id=300 over the default keeps
// band 2.
template <typename T>
void read_int(const tlstring_inifile& r, const char* key, T& out) {
  bool found = false;
  const int64_t v = r.get_int("Main", key, found);
  if (found && fits_field<T>(v)) out = T(v);
}

void read_switch(const tlstring_inifile& r, const char* key, bool& out) {
  bool found = false;
  const int64_t v = r.get_int("Main", key, found);
  if (found) out = v != 0;
}

void read_float(const tlstring_inifile& r, const char* key, float& out) {
  bool found = false;
  const float v = r.get_float("Main", key, found);  // a value that is no number counts as absent
  if (found) out = v;
}

}  // namespace

// The generated name, such as "Profile_7" for id 7, stands until a file gives one that is not
// empty.
tsystem_profile::tsystem_profile(int32_t id) : profile_id(id), name("Profile_" + std::to_string(id)) {
  set_defaults();
}

std::unique_ptr<tsystem_profile> tsystem_profile::create_general() {
  auto p = std::make_unique<tsystem_profile>(0);
  p->name = "General";
  return p;
}

// Leaves profile_id and name alone. Of the register values only the loaded marks are zeroed; the
// other bytes stay, but their slots no longer count as loaded.
void tsystem_profile::set_defaults() {
  band_id = 2;
  channels.clear();
  base_frequency_read_only = hopping_mode_read_only = modulation_read_only = false;
  hopping_mode_default = 0;
  maximum_tx_power = {14, 14, 14, 14};
  channel_spacing_read_only = offset_frequency_read_only = cca_mode_read_only = false;
  dc_blocking_filter_read_only = manchester_read_only = whitening_read_only = fec_read_only = false;
  allow_cc1101_dsp_beacons = false;
  freq_min = 1.0f;
  freq_max = 10000.0f;
  default_test_freq = 919.0f;
  for (auto& f : register_file) f.clear();
  for (auto& r : registers) std::fill_n(r.bytes.data() + kRadioLoaded, kRadioSlotCount, uint8_t(0));
}

// Does not call set_defaults first, so over a profile already filled an absent key keeps the
// earlier value. The beacon switch, the test frequency and the channel list are the exceptions:
// they are reset before they are read.
void tsystem_profile::read_from_ini(const tlstring_inifile& r, tdefaults_settings& loader,
                                    const std::string& profiles_folder) {
  bool found = false;
  const std::string text(trim_below_33(r.get_str("Main", "Profile_Name", found)));
  if (found && !text.empty()) name = text;
  read_int(r, "Band_Id", band_id);
  read_switch(r, "Base_frequency_read_only", base_frequency_read_only);
  read_switch(r, "Hopping_mode_read_only", hopping_mode_read_only);
  read_int(r, "Hopping_mode_default", hopping_mode_default);
  read_switch(r, "Modulation_read_only", modulation_read_only);
  for (int i = 0; i < 4; ++i) read_int(r, ("Maximum_TX_power_" + std::to_string(i)).c_str(), maximum_tx_power[i]);
  read_switch(r, "Channel_spacing_read_only", channel_spacing_read_only);
  read_switch(r, "Offset_frequency_read_only", offset_frequency_read_only);
  read_switch(r, "CCA_mode_read_only", cca_mode_read_only);
  read_switch(r, "DC_Blocking_filter_read_only", dc_blocking_filter_read_only);
  read_switch(r, "Manchester_read_only", manchester_read_only);
  read_switch(r, "Whitening_read_only", whitening_read_only);
  read_switch(r, "FEC_read_only", fec_read_only);
  allow_cc1101_dsp_beacons = false;
  read_switch(r, "Allow_CC1101_DSP_Beacons", allow_cc1101_dsp_beacons);
  default_test_freq = 919.0f;
  read_float(r, "Default_test_freq", default_test_freq);
  read_float(r, "Freq_min", freq_min);
  read_float(r, "Freq_max", freq_max);

  // Channels are numbered without gaps from Channel0 and the first incomplete or unfit entry ends
  // the list: with Channel0, Channel1 and Channel3 in the file, two are kept. A name key that is
  // present but empty still counts.
  channels.clear();
  for (int i = 0; i < kProfileChannelsMax; ++i) {
    bool has_number = false, has_name = false;
    const int64_t number = r.get_int("Main", "Channel" + std::to_string(i), has_number);
    const std::string channel_name(trim_below_33(r.get_str("Main", "Channel" + std::to_string(i) + "_name", has_name)));
    if (!has_number || !has_name || !fits_field<uint8_t>(number)) break;
    channels.push_back({uint8_t(number), channel_name});
  }

  for (int chip = 0; chip < 3; ++chip) {
    bool present = false;
    const std::string file = r.get_str("Main", kChipKeys[chip], present);
    if (!present) continue;
    register_file[chip] = file;
    // A register file lies in the profiles folder itself: a name that would leave it
    // is not read, and the chip then has no slot loaded.
    if (!is_bare_file_name(file)) {
      std::fill_n(registers[chip].bytes.data() + kRadioLoaded, kRadioSlotCount, uint8_t(0));
      continue;
    }
    // Band_Id has been read above, so the loader gets the band of this file. The path is plainly
    // joined, hence the trailing '/' the folder must carry.
    loader.load_profile_registers(profiles_folder + file, chip, band_id, registers[chip]);
  }
}

// A missing file leaves the profile untouched. The name is set before the reading, so a
// Profile_Name in the file replaces it, while the id stays 0 whatever the file says.
void tsystem_profile::load_scan_profile(const std::string& file, tdefaults_settings& loader,
                                        const std::string& profiles_folder) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return;
  const tlstring_inifile reader(file);
  profile_id = 0;
  name = "Scan profile " + file;
  read_from_ini(reader, loader, profiles_folder);
}

bool tsystem_profile::chip_registers(int chip, radio_profile_registers& out) const {
  if (chip < 0 || chip > 2) return false;
  out = registers[chip];
  return true;
}

// The first match wins. An unknown number gives 0, which is also the index of the first channel,
// so the result alone does not tell whether the number was found.
int32_t tsystem_profile::channel_index(uint8_t number) const {
  for (size_t i = 0; i < channels.size(); ++i)
    if (channels[i].number == number) return int32_t(i);
  return 0;
}

uint8_t tsystem_profile::channel_number(int32_t index) const {
  if (index < 0 || size_t(index) >= channels.size()) return 0;
  return channels[size_t(index)].number;
}

// The captions are copied after the scan, so names() matches the list by index but does not follow
// a later change of a profile's name. The general profile stays outside the list, and find never
// returns it.
tsystem_profiles::tsystem_profiles(std::string folder, tdefaults_settings& loader) : folder_(std::move(folder)) {
  scan_folder(loader);
  for (const auto& p : profiles_) names_.push_back(p->name);
  general_ = tsystem_profile::create_general();
}

void tsystem_profiles::scan_folder(tdefaults_settings& loader) {
  std::vector<std::string> files;
  std::error_code ec;
  // The error_code forms do not throw: a missing or unreadable folder ends the loop and gives an
  // empty list.
  for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The shortest name accepted is "0.ini", five characters; the size test comes first so that
    // the substr start cannot wrap below zero. The ending is compared case-sensitively.
    if (name.size() < 5 || name[0] != '0' || name.substr(name.size() - 4) != ".ini") continue;
    std::error_code fec;
    if (std::filesystem::is_regular_file(it->path(), fec)) files.push_back(name);
  }
  // In name order, so that the list (and the indexes rows store) is the same on every start.
  std::sort(files.begin(), files.end());
  for (const auto& name : files) {
    const tlstring_inifile reader(folder_ + name);
    bool has_id = false, has_band = false;
    const int64_t id = reader.get_int("Main", "Profile_Id", has_id);
    const int64_t band = reader.get_int("Main", "Band_Id", has_band);
    if (!has_id || !has_band || !fits_field<int32_t>(id) || !fits_field<uint8_t>(band)) continue;
    // With two files of the same id and band, the first in name order is kept and the other is
    // skipped before its register files are read.
    if (find(int32_t(id), uint8_t(band))) continue;
    auto profile = std::make_unique<tsystem_profile>(int32_t(id));
    profile->read_from_ini(reader, loader, folder_);
    profiles_.push_back(std::move(profile));
  }
}

// The list keeps ownership; the pointer is valid as long as the list lives.
tsystem_profile* tsystem_profiles::item(int index) const {
  return index >= 0 && index < count() ? profiles_[size_t(index)].get() : nullptr;
}

int32_t tsystem_profiles::profile_id(int index) const {
  const auto* p = item(index);
  return p ? p->profile_id : 0;
}

tsystem_profile* tsystem_profiles::find(int32_t id, uint8_t band) const {
  for (const auto& p : profiles_)
    if (p->profile_id == id && p->band_id == band) return p.get();
  return nullptr;
}

// Gives 0 for an unknown pair, the same as for the first profile; where the difference matters,
// find tells it by null.
int32_t tsystem_profiles::index_of(int32_t id, uint8_t band) const {
  for (size_t i = 0; i < profiles_.size(); ++i)
    if (profiles_[i]->profile_id == id && profiles_[i]->band_id == band) return int32_t(i);
  return 0;
}

int32_t tsystem_profiles::find_band2_profile0() const {
  for (size_t i = 0; i < profiles_.size(); ++i)
    if (profiles_[i]->band_id == 2 && profiles_[i]->profile_id == 0) return int32_t(i);
  return -1;
}

}  // namespace vz
