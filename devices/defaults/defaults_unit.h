// The program-wide defaults objects: the one loader, the radio system profiles, the
// supported firmware versions and the distance calibration of the map window, created by
// the defaults start-up; and the first-start copy of the shipped defaults files.
#pragma once

#include <string>
#include <vector>

#include "base/strings/enum_values.h"
#include "devices/defaults/defaults_records.h"
#include "devices/defaults/defaults_settings.h"
#include "devices/defaults/supported_versions.h"
#include "devices/defaults/system_profiles.h"

namespace vz {

class trobot_vodudoduz_parameters;

// Copies every file below shipped_root/defaults and shipped_root/profiles into the defaults
// and profiles folders where no file of that name exists yet; a file already there, edited
// or not, is never replaced. Answers how many files were copied.
int install_shipped_defaults(const std::string& shipped_root, const std::string& defaults_folder,
                             const std::string& profiles_folder);

// The folder the program ships its defaults files in (default_files beside the executable).
std::string shipped_defaults_folder();

// Start-up of the defaults: copies the shipped files when absent, creates the loader,
// scans the radio system profiles and reads (or writes) versions_table.ini.
void defaults_unit_start();

tdefaults_settings& defaults_settings();
// Defaults keep the devices' radio settings: the parameter panel's "Keep radio" box; false
// at start and never saved.
bool& keep_radio();
// Null before defaults_unit_start.
tsystem_profiles* system_profiles();
tdevice_supported_versions* supported_versions();
distance_calibration& global_distance_calibration();
// The gradient CSV (the config folder's distance_measurement_grad.csv) becomes the map's
// distance calibration as a whole: a missing or refused file leaves it not loaded, with no
// points of an earlier file. False in those cases.
bool load_distance_grad_file(const std::string& file);

// A gradient CSV into the calibration of the device's beacon defaults (the map window's
// distance-correction upload); false without a device or when the file gives none.
bool load_device_grad_csv(trobot_vodudoduz_parameters* device, const std::string& file);

// The device's default-settings template: the defaults folder + a name chosen from its type
// code, variant byte and IA flag + ".ini"; found tells that the file exists. Devices with no
// template give an empty path.
std::string defaults_template_name(const trobot_vodudoduz_parameters& device, bool& found);

// Loads the file into the device's defaults record (tolerant) unless already_loaded, then
// sends misc command 41 so that the device takes it. A failed load sends nothing, posts
// "Failed load defaults from file: " + the file name on the map window's left list for 10 s
// and answers false.
bool apply_defaults_file(trobot_vodudoduz_parameters& device, const std::string& file, bool already_loaded);

// The captions of the radio system profiles in list order: the values of the "Profile"
// row. Empty before the start-up and when the profiles folder holds no profile.
std::vector<std::string> system_profile_names();

// The same captions as the shared value list of every record's "Profile" row.
const tenumsvals& system_profile_values();

// Stores chip as the record's radio chip kind and sets which radio system profiles its
// "Profile" row offers: every one for the CC1200 and CC1120; for the CC1101 only those with
// id 0, or for the newer device family only those that allow CC1101 DSP beacons. Each entry
// stands for its profile's band id.
void set_chip_kind(trobot_vodudoduz_parameters& record, int32_t chip);

}  // namespace vz
