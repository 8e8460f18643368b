#include "devices/defaults/defaults_unit.h"

#include <QCoreApplication>
#include <filesystem>
#include <memory>

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/data_folders.h"
#include "base/util/program_folder.h"
#include "devices/records/device_record.h"
#include "devices/requests/async_items.h"

namespace vz {

namespace {

std::unique_ptr<tsystem_profiles>& profiles_slot() {
  static std::unique_ptr<tsystem_profiles> p;
  return p;
}

tenumsvals& profile_values_slot() {
  static tenumsvals values;
  return values;
}

std::unique_ptr<tdevice_supported_versions>& versions_slot() {
  static std::unique_ptr<tdevice_supported_versions> v;
  return v;
}

class file_trace : public defaults_trace {
 public:
  void line(const std::string& text) override { def_trace(text); }
};

int copy_missing(const std::filesystem::path& from, const std::string& to) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(from, ec)) return 0;
  int copied = 0;
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    const fs::path target = fs::path(to) / it->path().filename();
    if (fs::exists(target, fec)) continue;
    if (fs::copy_file(it->path(), target, fs::copy_options::skip_existing, fec) && !fec) ++copied;
  }
  return copied;
}


}  // namespace

int install_shipped_defaults(const std::string& shipped_root, const std::string& defaults_dir,
                             const std::string& profiles_dir) {
  const std::filesystem::path root(shipped_root);
  return copy_missing(root / "defaults", defaults_dir) + copy_missing(root / "profiles", profiles_dir);
}

std::string shipped_defaults_folder() {
  const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  return dir.isEmpty() ? std::string() : dir.toStdString() + "/default_files";
}

void defaults_unit_start() {
  const std::string shipped = shipped_defaults_folder();
  if (!shipped.empty()) install_shipped_defaults(shipped, defaults_folder(), profiles_folder());
  tdefaults_settings& loader = defaults_settings();
  profiles_slot() = std::make_unique<tsystem_profiles>(profiles_folder(), loader);
  profile_values_slot().set_captions(profiles_slot()->names());
  versions_slot() = std::make_unique<tdevice_supported_versions>(program_file("versions_table.ini"));
  global_distance_calibration() = {};
}

tdefaults_settings& defaults_settings() {
  static tdefaults_settings& loader = []() -> tdefaults_settings& {
    static tdefaults_settings l;
    static file_trace to_file;
    l.trace = &to_file;
    return l;
  }();
  return loader;
}

tsystem_profiles* system_profiles() { return profiles_slot().get(); }
tdevice_supported_versions* supported_versions() { return versions_slot().get(); }

distance_calibration& global_distance_calibration() {
  static distance_calibration calibration;
  return calibration;
}

std::vector<std::string> system_profile_names() {
  const tsystem_profiles* p = system_profiles();
  return p ? p->names() : std::vector<std::string>{};
}

const tenumsvals& system_profile_values() { return profile_values_slot(); }

void system_profile_filter(trobot_vodudoduz_parameters& record, int32_t chip) {
  record.radio_chip_kind = chip;
  tvodudoduz_parameter_enum* row = record.rows.system_profile;
  const tsystem_profiles* profiles = system_profiles();
  if (!row || !profiles) return;
  const int n = profiles->count();
  // The list is filled once at start-up; a row made before that gets its entries now.
  row->allowed.assign(size_t(n), 1);
  row->codes.assign(size_t(n), 0);
  const bool new_gen = device_type_is_new_gen(record.type_code, record.variant);
  for (int i = 0; i < n; ++i) {
    const tsystem_profile& p = *profiles->item(i);
    row->codes[size_t(i)] = p.band_id;
    if (chip == chip_cc1101) row->allowed[size_t(i)] = new_gen ? p.allow_cc1101_dsp_beacons : p.profile_id == 0;
  }
}

bool load_device_grad_csv(trobot_vodudoduz_parameters* device, const std::string& file) {
  return device && defaults_settings().load_grad_csv(file, device->beacon_defaults.calibration());
}

bool load_defaults_file(trobot_vodudoduz_parameters* device, const std::string& file, bool tolerant) {
  if (!device) return false;
  if (has_beacon_defaults(device->type_code))
    return defaults_settings().load_beacon_defaults(device->beacon_defaults, file, tolerant);
  if (has_modem_defaults(device->type_code))
    return defaults_settings().load_modem_defaults(device->modem_defaults, file, tolerant);
  return false;
}

}  // namespace vz
