// The radio system profiles: one file per radio configuration the network may run (its
// identity, band, which radio settings the operator may change, power limits, frequency
// range, named channels and the register values of each data rate for each radio chip),
// read once at start-up from the files 0*.ini of the profiles folder.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/defaults/defaults_records.h"

namespace vz {

class tdefaults_settings;
class tlstring_inifile;

struct profile_channel {
  uint8_t number = 0;
  std::string name;
};

constexpr int kProfileChannelsMax = 101;

class tsystem_profile {
 public:
  explicit tsystem_profile(int32_t id);
  static std::unique_ptr<tsystem_profile> create_general();

  void set_defaults();
  // Section [Main] of an open profile file; register files are read through loader from
  // profiles_folder (their names must be bare file names).
  void read_from_ini(const tlstring_inifile& reader, tdefaults_settings& loader, const std::string& profiles_folder);
  // A scan file over this profile (id 0, "Scan profile <file>"); nothing when it is missing.
  void load_scan_profile(const std::string& file, tdefaults_settings& loader, const std::string& profiles_folder);

  bool chip_registers(int chip, radio_profile_registers& out) const;
  bool frequency_in_range(float f) const { return freq_min <= f && f <= freq_max; }
  int32_t channel_index(uint8_t number) const;
  uint8_t channel_number(int32_t index) const;

  int32_t profile_id = 0;
  std::string name;
  uint8_t band_id = 2;
  std::vector<profile_channel> channels;
  bool base_frequency_read_only = false;
  bool hopping_mode_read_only = false;
  uint8_t hopping_mode_default = 0;
  bool modulation_read_only = false;
  std::array<int16_t, 4> maximum_tx_power{14, 14, 14, 14};
  bool channel_spacing_read_only = false;
  bool offset_frequency_read_only = false;
  bool cca_mode_read_only = false;
  bool dc_blocking_filter_read_only = false;
  bool manchester_read_only = false;
  bool whitening_read_only = false;
  bool fec_read_only = false;
  bool allow_cc1101_dsp_beacons = false;
  float freq_min = 1.0f;
  float freq_max = 10000.0f;
  float default_test_freq = 919.0f;
  std::array<std::string, 3> register_file;
  std::array<radio_profile_registers, 3> registers;
};

class tsystem_profiles {
 public:
  // Scans folder (with a trailing '/') through loader for the register files.
  tsystem_profiles(std::string folder, tdefaults_settings& loader);

  int count() const { return int(profiles_.size()); }
  tsystem_profile* item(int index) const;
  int32_t profile_id(int index) const;
  tsystem_profile* find(int32_t id, uint8_t band) const;
  int32_t index_of(int32_t id, uint8_t band) const;
  int32_t find_band2_profile0() const;

  // One caption per profile, in list order.
  const std::vector<std::string>& names() const { return names_; }
  tsystem_profile& general() { return *general_; }
  const std::string& folder() const { return folder_; }

 private:
  void scan_folder(tdefaults_settings& loader);

  std::vector<std::unique_ptr<tsystem_profile>> profiles_;
  std::vector<std::string> names_;
  std::unique_ptr<tsystem_profile> general_;
  std::string folder_;
};

}  // namespace vz
