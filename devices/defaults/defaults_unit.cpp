/*
 * Keeps the program-wide defaults objects in function-local statics and carries defaults files
 * from disk into device records and on to the device. Start-up has to run before the profiles and
 * the version table are used, since their accessors give null until then; the loader builds itself
 * on first use. On the usual path a template is picked from type code, variant and IA flag, loaded
 * through the shared loader into the beacon or modem record, and then one command tells the device
 * to take it.
 */
#include "devices/defaults/defaults_unit.h"

#include <QCoreApplication>
#include <filesystem>
#include <memory>
#include <utility>

#include "base/device_helpers/device_type_helpers.h"
#include "base/state/build_profile.h"
#include "base/util/colors.h"
#include "base/util/data_folders.h"
#include "base/util/program_folder.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/requests/async_items.h"
#include "devices/requests/command_requests.h"
#include "wire/misc_commands.h"

namespace vz {

namespace {

constexpr int kMessageSeconds = 10;
// 0x00BBGGRR

std::unique_ptr<tsystem_profiles>& profiles_slot() {
  // Built on the first call, so even a caller that runs before start-up gets a valid slot holding
  // null.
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

// Looks at the top level only: subfolders and other entries that are not regular files are passed
// over. A source folder that is absent counts as nothing to copy and gives 0.
int copy_missing(const std::filesystem::path& from, const std::string& to) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(from, ec)) return 0;
  int copied = 0;
  // ec belongs to the walk and ends it on an error; fec is new for each entry, so one file that
  // can't be read or copied doesn't keep the others from being tried.
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    const fs::path target = fs::path(to) / it->path().filename();
    if (fs::exists(target, fec)) continue;
    // skip_existing covers a target that turns up after the check above: copy_file then returns
    // false and the file is not counted.
    if (fs::copy_file(it->path(), target, fs::copy_options::skip_existing, fec) && !fec) ++copied;
  }
  return copied;
}


// The family name of a lumetor (types 42, 43, 56, 57) replaced by its variant's own, if any.
std::string lumetor_variant_name(const std::string& family, uint8_t variant, bool ia) {
  // Variants 0x10, 0x11, 0x17 and 0x18 have an IA name only and ignore this prefix. Variant 0x15
  // without IA gives default_nia_lumetor_imu.
  const char* pre = ia ? "default_ia_" : "default_nia_";
  switch (variant) {
    case 0x10: return "default_ia_robot_kubrel_rovik_left";
    case 0x11: return "default_ia_robot_kubrel_rovik_right";
    case 0x13: return pre + std::string("robot_q58_rovik_left");
    case 0x14: return pre + std::string("robot_q58_rovik_right");
    case 0x15: return pre + std::string("lumetor_imu");
    case 0x16: return pre + std::string("lumetor_imu_radio");
    case 0x17: return "default_ia_robot_kubrel2_rovik_left";
    case 0x18: return "default_ia_robot_kubrel2_rovik_right";
    default: return family;
  }
}

// The listed variants give an IA name even when ia is false; the flag decides only in the default
// case, so variant 9 without IA gives default_nia_tisk_rx.
std::string tisk_rx_name(uint8_t variant, bool ia) {
  switch (variant) {
    case 1: return "default_ia_mendrap";
    case 2: return "default_ia_soltiva";
    case 3: return "default_ia_frenn";
    case 4: return "default_ia_orbalt";
    case 5: return "default_ia_pazzok";
    case 6: return "default_ia_lenvu";
    case 7: return "default_ia_nuvrin";
    case 22: return "default_ia_tisk_rx_yorbin";
    default: return ia ? "default_ia_tisk_rx_rovik" : "default_nia_tisk_rx";
  }
}

std::string gravik_name(const trobot_vodudoduz_parameters& d, bool rovik) {
  const bool ia = d.ia_flag;
  std::string name;
  if (ia) {
    // The type of the active program profile can force the rovik name, but for IA devices only.
    const bool rl = dynamic_cast<const tvodudoduz_profile_rl*>(&current_profile()) != nullptr;
    name = rovik || rl ? "default_ia_gravik_lumetor_rovik" : "default_ia_gravik_lumetor";
  } else {
    name = rovik ? "default_nia_gravik_lumetor_rovik" : "default_nia_gravik_lumetor";
  }
  // Overrides the choice made above, whatever rovik says, and must stay ahead of the suffixes. A
  // receive-only device of type 45 with variant 3 and no IA ends as
  // default_nia_gravik_lumetor_horn.
  if (device_is_rx_only(d.type_code, d.hardware_code))
    name = ia ? "default_ia_gravik_lumetor_rovik" : "default_nia_gravik_lumetor";
  if (d.variant == 2) name += "_omni";
  if (d.variant == 3) name += "_horn";
  return name;
}

// An empty result means that the device has no template, which defaults_template_name turns into
// an empty path.
std::string template_of(const trobot_vodudoduz_parameters& d) {
  const bool ia = d.ia_flag;
  switch (d.type_code) {
    case 32: return tisk_rx_name(d.variant, ia);
    case 36: return d.variant == 1 ? "default_nia_tisk_tx" : "";
    case 42: case 56: return lumetor_variant_name(ia ? "default_ia_lumetor" : "default_nia_lumetor", d.variant, ia);
    case 43: case 57:
      return lumetor_variant_name(ia ? "default_ia_lumetor_rovik" : "default_nia_lumetor_rovik", d.variant, ia);
    case 44: case 58: return gravik_name(d, false);
    case 45: case 59: return gravik_name(d, true);
    case 46: case 54: return "default_hubrex";
    case 48:
      // Only the high four bits of the variant choose the modem template: 0x25 >> 4 is 2, which
      // gives default_modem_hw32_rhu.
      switch (d.variant >> 4) {
        case 1: return "default_modem_hw32_rhr";
        case 2: case 3: return "default_modem_hw32_rhu";
        default: return "default_modem_hw32";
      }
    default: return "";
  }
}

}  // namespace

int install_shipped_defaults(const std::string& shipped_root, const std::string& defaults_dir,
                             const std::string& profiles_dir) {
  const std::filesystem::path root(shipped_root);
  return copy_missing(root / "defaults", defaults_dir) + copy_missing(root / "profiles", profiles_dir);
}

std::string shipped_defaults_folder() {
  // applicationDirPath needs a living application object; without one the folder is empty and
  // start-up skips the copy.
  const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  return dir.isEmpty() ? std::string() : dir.toStdString() + "/default_files";
}

// The order matters: shipped files are copied before the profiles folder is scanned, so a first
// start already finds them. Running it again replaces the profiles and versions objects, and
// pointers taken from their accessors earlier then dangle.
void defaults_unit_start() {
  const std::string shipped = shipped_defaults_folder();
  if (!shipped.empty()) install_shipped_defaults(shipped, defaults_folder(), profiles_folder());
  tdefaults_settings& loader = defaults_settings();
  profiles_slot() = std::make_unique<tsystem_profiles>(profiles_folder(), loader);
  profile_values_slot().set_captions(profiles_slot()->names());
  versions_slot() = std::make_unique<tdevice_supported_versions>(program_file("versions_table.ini"));
  global_distance_calibration() = {};
  keep_radio() = false;
}

bool& keep_radio() {
  static bool keep = false;
  return keep;
}

tdefaults_settings& defaults_settings() {
  // The lambda runs once and attaches the trace before any caller sees the loader, so no load goes
  // untraced for want of it.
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

bool load_distance_grad_file(const std::string& file) {
  distance_calibration fresh;
  // Parses into a fresh object that replaces the global one whatever the result, so points of an
  // earlier file can't mix with new ones.
  const bool ok = defaults_settings().load_grad_csv(file, calibration_ref{fresh.bytes.data(), &fresh.points});
  global_distance_calibration() = std::move(fresh);
  return ok;
}

std::vector<std::string> system_profile_names() {
  const tsystem_profiles* p = system_profiles();
  return p ? p->names() : std::vector<std::string>{};
}

const tenumsvals& system_profile_values() { return profile_values_slot(); }

// The chip kind is stored even when the record has no profile row or start-up hasn't run; only the
// row update is skipped then.
void set_chip_kind(trobot_vodudoduz_parameters& record, int32_t chip) {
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
    // Other chips keep the 1 assigned above. For a CC1101 in an older device, profile ids 0, 1, 2
    // give allowed 1, 0, 0.
    if (chip == chip_cc1101) row->allowed[size_t(i)] = new_gen ? p.allow_cc1101_dsp_beacons : p.profile_id == 0;
  }
}

bool load_device_grad_csv(trobot_vodudoduz_parameters* device, const std::string& file) {
  return device && defaults_settings().load_grad_csv(file, device->beacon_defaults.calibration());
}

bool load_defaults_file(trobot_vodudoduz_parameters* device, const std::string& file, bool tolerant) {
  if (!device) return false;
  // The beacon test comes first, here and in the upload portions, so a type that passed both tests
  // would be handled as a beacon in each.
  if (has_beacon_defaults(device->type_code))
    return defaults_settings().load_beacon_defaults(device->beacon_defaults, file, tolerant);
  if (has_modem_defaults(device->type_code))
    return defaults_settings().load_modem_defaults(device->modem_defaults, file, tolerant);
  return false;
}

std::string defaults_template_name(const trobot_vodudoduz_parameters& device, bool& found) {
  const std::string name = template_of(device);
  found = false;
  if (name.empty()) return {};
  // The folder string is joined without a separator, so it has to end in one. The path is returned
  // even if the file is absent; only found tells the difference.
  const std::string path = defaults_folder() + name + ".ini";
  std::error_code ec;
  found = std::filesystem::is_regular_file(path, ec);
  return path;
}

bool apply_defaults_file(trobot_vodudoduz_parameters& device, const std::string& file, bool already_loaded) {
  // With already_loaded set the file isn't opened at all, and the record is sent on as it stands.
  if (!already_loaded && !load_defaults_file(&device, file, true)) {
    device_links().map_view->left_panel_message(
        "Failed load defaults from file: " + std::filesystem::path(file).filename().string(), kMessageSeconds,
        kColourRed);
    return false;
  }
  misc_command apply{};
  apply.code = tessaro::protocol::misc::kApplyDefaultsQuiet;
  return device.request<trobot_async_write_misc_commands>().start(false, apply);
}

}  // namespace vz
