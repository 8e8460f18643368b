/*
 * Chooses the firmware image to propose for a connected device and plans what the file button does
 * with it. family_lookup turns type, variant and flags into name patterns and folder names,
 * patterns() adjusts them for build profile and role, and offer_file searches the resulting
 * folders for the best file. file_button and auto_offer shape that result for the window.
 * last_folder and family_key carry over between calls and an offer may change both, so file_button
 * makes its offer before reading them, and dialog_accepted relies on the key an earlier offer
 * left. When nothing matches, the result holds a reason text and no file.
 */
#include "firmware/fw_file_offer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/state/build_profile.h"
#include "base/util/program_folder.h"
#include "devices/params/specialised_rows.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "firmware/fw_file_checks.h"
#include "firmware/fw_image.h"
#include "firmware/fw_name_match.h"

namespace vz {

namespace fs = std::filesystem;

namespace {

// A folder listing never reads more than this many entries: a package folder holds a few
// dozen, and a huge folder must not stall the window.
constexpr int32_t kMostEntries = 200;
// Caps the folders one offer scans. offer_file lists 14 entries at present, so an addition beyond
// 16 distinct folders would be dropped without notice.
constexpr size_t kMostSearched = 16;
// Counts the program folder itself as the first level, so at most three parents are looked at.
constexpr int32_t kUpwardLevels = 4;

// offer_from_folder also compares a row's primary pattern with this text to tell whether the
// family has a pattern of its own.
const char kAnyImage[] = "*.hex";

std::string lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char outside ASCII may hold.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool same_ci(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

// An empty path stays empty instead of turning into "/", so callers can still test the result for
// "nothing found".
std::string with_slash(std::string p) {
  if (!p.empty() && p.back() != '/') p += '/';
  return p;
}

// The size test keeps the root "/" from shrinking to an empty path.
std::string without_slash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// Keeps the closing slash: "fw/a.hex" gives "fw/". A bare name gives an empty string, which
// dialog_accepted takes as its cue to use the dialog's folder.
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with "." and ".." elements worked out as text.
std::string expanded(const std::string& path) {
  if (path.empty()) return {};
  // Purely textual, without looking at the disk: "/a/b/../c" becomes "/a/c" even if b is a link to
  // somewhere else.
  return fs::path(path).lexically_normal().string();
}

bool is_dir(const fs::path& p) {
  // The error_code overload does not throw, so a missing or unreadable path simply counts as no
  // directory.
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// The directory as spelt on disk: each element that does not exist as written is looked
// up among its parent's entries without regard to case. Empty when there is none.
std::string existing_folder(const std::string& folder) {
  if (folder.empty()) return {};
  const fs::path wanted = fs::path(expanded(folder));
  if (is_dir(wanted)) return wanted.string();
  // Walks down from the root and collects the true spelling in at. For "/srv/FW/04_lumetor" with
  // "/srv/FW/04_Lumetor" on disk, srv and FW exist as written and only the last element needs a
  // listing.
  fs::path at = wanted.root_path();
  for (const fs::path& element : wanted.relative_path()) {
    const std::string name = element.string();
    // A path ending in a slash yields an empty last element, which must not be looked up as a
    // name.
    if (name.empty()) continue;
    // The exact spelling is preferred at each level, so a sibling that differs only in case is
    // considered only when the exact one is absent.
    if (is_dir(at / element)) {
      at /= element;
      continue;
    }
    std::error_code ec;
    // A relative path starts with an empty at, and an empty path cannot be listed, so the current
    // directory stands in for it.
    fs::directory_iterator it(at.empty() ? fs::path(".") : at, ec);
    if (ec) return {};
    bool found = false;
    int32_t entries = 0;
    // Files count towards the limit as well, and the listing order is unspecified, so in a folder
    // of more than 200 entries a differently spelt name may go unfound.
    for (; it != fs::directory_iterator() && entries < kMostEntries; it.increment(ec), ++entries) {
      if (ec) return {};
      const std::string entry = it->path().filename().string();
      std::error_code type_ec;
      if (same_ci(entry, name) && it->is_directory(type_ec)) {
        at /= entry;
        found = true;
        break;
      }
    }
    if (!found) return {};
  }
  return at.string();
}

// The program folder after resolving links; as given when that fails.
std::string real_path(const std::string& folder) {
  std::error_code ec;
  const fs::path real = fs::canonical(folder, ec);
  // The result has no trailing slash in either case except for a root. The searches depend on
  // this, since parent_path of "/a/b/" is "/a/b" and not "/a".
  return ec ? without_slash(folder) : real.string();
}

// The subfolders of a folder (not "old"), from its first entries, by name.
std::vector<std::string> subfolders(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // An unreadable folder gives an empty list, which the searches treat as having no subfolders.
  if (ec) return names;
  int32_t entries = 0;
  for (; it != fs::directory_iterator() && entries < kMostEntries; it.increment(ec), ++entries) {
    if (ec) break;
    std::error_code type_ec;
    const std::string name = it->path().filename().string();
    // Comparing without regard to case leaves out "Old" and "OLD" too, so archived packages are
    // not searched through this list.
    if (!it->is_directory(type_ec) || same_ci(name, "old")) continue;
    names.push_back(name);
  }
  // Sorting removes the dependence on disk order, which matters to find_folder_near because it
  // stops at the first folder with a match.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
  return names;
}

// ---- The family table ----

// A row that names an IA and an NIA pattern: the device's kind is the primary, the other
// one the alternative.
void both_kinds(fw_offer_patterns& row, bool ia, const std::string& ia_pattern, const std::string& nia_pattern) {
  // offer_from_folder tries the alternative only when the primary finds nothing in the same
  // folder, so the device's own kind comes first within each folder.
  row.primary = ia ? ia_pattern : nia_pattern;
  row.alternative = ia ? nia_pattern : ia_pattern;
}

// Holds the inputs after patterns() has adjusted them, so type, variant and ia may differ from
// what the device record says.
struct family_inputs {
  int type = 0;
  int variant = 0;
  bool ia = false;
  bool band_433 = false;
  bool class_bit = false;  // the receiver models of the gravik families
  bool strict = true;
};

// Depends on its inputs alone and reads neither disk nor settings. A type or variant without a
// branch returns the row with its initial values, and patterns() then falls back to last_folder
// unless a later adjustment names a folder.
fw_offer_patterns family_lookup(const family_inputs& in) {
  fw_offer_patterns row;
  const bool ia = in.ia;
  // Used by types 24, 30 and 31 for NIA devices only; their IA patterns do not depend on the band.
  const std::string nia_band = in.band_433 ? "*433*NIA.hex" : "*915*NIA.hex";
  switch (in.type) {
    case 22:
    case 23:
      // Only the flag is set here; patterns() adds the message for it and offer_file stops on it
      // before any folder is searched.
      row.cannot = true;
      break;
    case 24:
      row.primary = ia ? "IA*.hex" : nia_band;
      row.device_folder = "15_Modem_hw27";
      break;
    case 30:
    case 31:
      row.primary = ia ? "*IA*.hex" : nia_band;
      row.device_folder = "16_Beacon_hw27";
      break;
    case 32: {
      static const char* const kTiskRxFolders[] = {"08_Mendrap", "09_Soltiva", "13_Frenn", "14_Orbalt",
                                                   "12_Pazzok",  "10_Lenvu",   "11_Nuvrin"};
      if (in.variant == 0) {
        both_kinds(row, ia, "*Tisk_RX_915*IA.hex", "*Tisk_RX_915*NIA.hex");
        row.device_folder = "06_Beacon_Tisk_RX";
      } else if (ia && in.variant >= 1 && in.variant <= 7) {
        // The variant indexes the table from one: variant 1 takes "08_Mendrap" and variant 7
        // "11_Nuvrin". The range check above must match the table's seven entries. These rows set
        // a folder but no pattern.
        row.device_folder = kTiskRxFolders[in.variant - 1];
      }
      break;
    }
    case 36:
      if (in.variant == 0 || in.variant == 1) {
        row.primary = in.variant == 0 ? "*Tisk_TX_915*NIA.hex" : "*Tisk_TX_2_915*NIA.hex";
        row.device_folder = "07_Beacon_Tisk_TX";
      }
      break;
    case 42:
    case 43:
      switch (in.variant) {
        case 0:
          both_kinds(row, ia, "Lumetor_1_2_3*_915_IA*.hex", "Lumetor_1_2_3*_915_NIA*.hex");
          row.device_folder = "04_Lumetor";
          row.alternative_folder = "lumetor_firmware";
          break;
        case 16:
        case 17:
          row.primary = in.variant == 16 ? "*Left*.hex" : "*Right*.hex";
          row.device_folder = "03_Kubrel_SW/02_Kubrel_Roviks";
          break;
        case 21:
          row.device_folder = ia ? "02_Ultrasound_IMU_post_processing/lumetor_IMU_ia"
                                 : "02_Ultrasound_IMU_post_processing/lumetor_IMU_nia";
          break;
        case 23:
        case 24:
          row.primary = in.variant == 23 ? "*Kubrel2_Master*.hex" : "*Kubrel2_Slave*.hex";
          row.device_folder = "04_Kubrel2_SW/02_Kubrel_Roviks";
          row.alternative_folder = in.variant == 23 ? "rovik_master_firmware" : "rovik_slave_firmware";
          break;
        case 29:
        case 30:
          row.primary = "*Lumetor_915*IA*.hex";
          row.device_folder = in.variant == 29 ? "02_Lumetor_TX" : "03_Lumetor_RX";
          break;
        default:
          break;
      }
      break;
    case 44:
    case 45:
      // Without the class bit the variant is ignored; with it, variant 2 has its own pattern and
      // other variants share the last one.
      if (!in.class_bit) {
        both_kinds(row, ia, "*Gravik_Lumetor_1_2_3_915*IA*.hex", "*Gravik_Lumetor_1_2_3_915*NIA*.hex");
      } else if (in.variant == 2) {
        both_kinds(row, ia, "*Gravik_RX_1_2_3_with_Omni_915*IA*.hex", "*Gravik_RX_1_2_3_with_Omni_915*NIA*.hex");
      } else {
        both_kinds(row, ia, "*Gravik_RX_1_2_3_915*IA*.hex", "*Gravik_RX_1_2_3_915*NIA*.hex");
      }
      row.device_folder = "05_Gravik";
      break;
    case 46:
    case 54:
      row.device_folder = "03_Hubrex";
      break;
    case 48:
      // Only the bits above the low four select the row: variant 53 is 0x35, and 53 >> 4 = 3 leads
      // to the RHU pattern.
      switch (in.variant >> 4) {
        case 0:
          both_kinds(row, ia, "Modem_hw32*_915_IA*.hex", "Modem_hw32*_915_NIA*.hex");
          row.device_folder = "02_Modem_HW32";
          row.alternative_folder = "modem_firmware";
          break;
        case 1:
          row.device_folder = "02_Ultrasound_IMU_post_processing/04_modem_hw32_RHR";
          break;
        case 2:
          row.device_folder = "02_Ultrasound_IMU_post_processing/05_modem_hw32_RHU";
          break;
        case 3:
          row.primary = "*915*RHU*.hex";
          row.device_folder = "02_Modem_HW32";
          break;
        case 5:
          row.primary = "*RCU*Lumetor_915*.hex";
          break;
        default:
          break;
      }
      break;
    case 50:
      row.primary = "*kubrel2_odo_*.hex";
      // Both names are the same, so the folder is sought first under the main base and then one
      // level above the program.
      row.device_folder = row.alternative_folder = "odo_firmware";
      break;
    case 55:
      row.primary = "*Kubrel2_lidars*.hex";
      row.device_folder = row.alternative_folder = "lidars_firmware";
      break;
    case 56:
    case 57:
      row.alternative_folder = "lumetor_firmware";
      if (in.variant == 0 || in.variant == 22) {
        const std::string base = ia ? "Lumetor_4*_915_IA" : "Lumetor_4*_915_NIA";
        // In strict mode the primary pattern also demands the class word. A type 57 NIA device
        // gets "Lumetor_4*_915_NIA*rovik*.hex", with "Lumetor_4*_915_NIA*.hex" as the alternative
        // for files whose names carry no class word. When not strict, the two patterns are the
        // same.
        const std::string own = !in.strict ? "*.hex" : in.type == 57 ? "*rovik*.hex" : "*stationary*.hex";
        row.primary = base + own;
        row.alternative = base + "*.hex";
        row.device_folder = "04_Lumetor";
      } else if (in.variant == 21) {
        row.device_folder = ia ? "02_Ultrasound_IMU_post_processing/lumetor_4_IMU_ia"
                               : "02_Ultrasound_IMU_post_processing/lumetor_4_IMU_nia";
      } else if (in.variant == 31) {
        row.primary = "*Lumetor_4_915*.hex";
        row.device_folder = "04_Lumetor";
      }
      break;
    case 58:
    case 59:
      if (!in.class_bit) {
        both_kinds(row, ia, "*Gravik__Lumetor_4_915*IA*.hex", "*Gravik__Lumetor_4_915*NIA*.hex");
      } else if (in.variant == 2) {
        both_kinds(row, ia, "*Gravik__RX_4_with_Omni_915*IA*.hex", "*Gravik__RX_4_with_Omni_915*NIA*.hex");
      } else if (in.variant == 3) {
        both_kinds(row, ia, "*Gravik__RX_4_with_Horn_915*IA*.hex", "*Gravik__RX_4_with_Horn_915*NIA*.hex");
      } else {
        both_kinds(row, ia, "IA*Gravik__RX_4_915.hex", "*Gravik__RX_4_915*NIA*.hex");
      }
      row.device_folder = "05_Gravik";
      break;
    default:
      break;
  }
  return row;
}

// True for the named profile class and classes derived from it; a null pointer gives false.
template <class Kind>
bool is_profile(const tvodudoduz_profile* p) {
  return dynamic_cast<const Kind*>(p) != nullptr;
}

// A file with the two values offer_file ranks by. A version of -1 means the name holds none, so
// such a file loses to one with a version.
struct candidate {
  std::string path;
  int32_t version = -1;
  fs::file_time_type time{};
};

candidate candidate_of(const std::string& path) {
  candidate c{path, fw_version_in_name(path), {}};
  std::error_code ec;
  c.time = fs::last_write_time(path, ec);
  // The error is swallowed so that a file whose time cannot be read stays in the running on its
  // version.
  if (ec) c.time = {};
  return c;
}

}  // namespace

std::string fw_folder_usable(const std::string& folder) {
  // The added slash lets the last element count as a folder as well. The test is repeated below on
  // the path as found on disk, because resolving may change its spelling.
  if (folder.empty() || path_has_old_folder(with_slash(folder))) return {};
  const std::string real = existing_folder(folder);
  if (real.empty() || path_has_old_folder(with_slash(real))) return {};
  return with_slash(real);
}

fw_file_offer::fw_file_offer() : fw_file_offer(exe_folder(), current_profile()) {}

// The profile is kept as a pointer, so it must outlive this object. last_folder is copied from
// program_folder, and members are initialised in declaration order, so program_folder has to be
// declared first.
fw_file_offer::fw_file_offer(std::string program, const tvodudoduz_profile& build_profile)
    : program_folder(with_slash(std::move(program))), profile(&build_profile), last_folder(program_folder) {}

fw_offer_patterns fw_file_offer::patterns(const trobot_vodudoduz_parameters& device) {
  // Each call advances the counter, whatever the device, and the distance meter's choice below
  // depends on its parity. An additional call to patterns() within one offer would therefore upset
  // the alternation.
  const bool even_call = call_count++ % 2 == 0;
  const bool beacon_test = is_profile<tvodudoduz_profile_chiness_lumetor_test>(profile);
  const bool beside = beacon_test || profile->firmware_test_switch();
  // For a program in "/a/b/c/d/" the device folder is looked for under "/a/b/c/" in the beside
  // case and under "/a/" otherwise. The alternative folder is always looked for under "/a/b/c/".
  std::string base = program_folder + (beside ? "../" : "../../../");
  const std::string alternative_base = program_folder + "../";

  family_inputs in;
  in.type = device.type_code;
  in.variant = device.variant;
  // The build profile has the last word: 1 forces NIA and 2 forces IA; only other values let the
  // device's own flag decide.
  in.ia = profile->firmware_update_variant == 1   ? false
          : profile->firmware_update_variant == 2 ? true
                                                  : device.ia_flag;
  // A device without a system profile row counts as not 433, which selects the 915 pattern.
  in.band_433 = device.rows.system_profile && device.rows.system_profile->band == 0;
  in.class_bit = device.hardware_code & 0x40;
  in.strict = gparams().fw_offer_class_strict;
  // A lumetor-4 beacon stuck in its bootloader at this version runs the gravik loader.
  if (in.type == 56 && device.is_in_bootloader() && device.firmware_version_number() == 8110) in.type = 58;
  // The distance meter's two halves report one type; the offers alternate between them.
  const bool lumetor = in.type == 42 || in.type == 43;
  // A unit that already reports 29 or 30 keeps its variant. For others an even count gives 29 and
  // its TX folder, an odd count 30 and its RX folder.
  if (lumetor && is_profile<tvodudoduz_profile_distance_meter>(profile) && in.variant != 29 &&
      in.variant != 30) {
    in.variant = even_call ? 29 : 30;
  }

  fw_offer_patterns p = family_lookup(in);
  if ((in.type == 56 || in.type == 57) && is_profile<tvodudoduz_profile_chiness_modem_32_test>(profile)) {
    // A dot makes the alternative the folder directly above the program.
    p.alternative_folder = ".";
  }
  if ((in.type == 58 || in.type == 59) && !profile->test_folder().empty()) p.device_folder = profile->test_folder();
  // Runs after the table lookup so that an RHU loses the patterns of its type. The alternative
  // pattern is cleared because a leftover one could match a main modem's file.
  if (device_is_rhu(&device)) {
    p.primary = "*RHU*.hex";
    p.alternative.clear();
    p.device_folder = "03_RHU";
    p.alternative_folder = "02_Modem_HW32";
  }
  if (p.cannot) p.info_box = "Beacon HW v2.3 software can't be uploaded via Vodudoduz. Please use DFU.";
  if (beacon_test) {
    // The folder becomes a complete path here, so base is emptied; otherwise the lookup below
    // would put the base in front of it a second time.
    p.device_folder = with_slash(expanded(base));
    base.clear();
  }
  // The fallback when neither named folder exists. The device folder is tried first, and the
  // alternative is looked up only when that one is missing.
  p.guessed_folder = last_folder;
  if (!p.device_folder.empty()) {
    if (std::string guess = existing_folder(base + p.device_folder); !guess.empty()) {
      p.guessed_folder = with_slash(guess);
      return p;
    }
  }
  if (!p.alternative_folder.empty()) {
    if (std::string guess = existing_folder(alternative_base + p.alternative_folder); !guess.empty()) {
      p.guessed_folder = with_slash(guess);
    }
  }
  return p;
}

std::string fw_file_offer::find_folder_upwards(const std::string& relative_name) const {
  // Without this test the program folder itself would count as the folder found.
  if (relative_name.empty()) return {};
  fs::path start = real_path(program_folder);
  // For a program in "/a/b/c/d" the levels are that folder, "/a/b/c", "/a/b" and "/a". At each
  // level a direct child wins over one inside a subfolder, and the nearest level with a hit ends
  // the search.
  for (int32_t level = 0; level < kUpwardLevels; ++level) {
    if (std::string usable = fw_folder_usable(with_slash(start.string()) + relative_name); !usable.empty()) {
      return usable;
    }
    // A package unpacked beside the program: the greatest name wins, as the packages are
    // named by their date or version.
    std::string best_entry;
    std::string best;
    for (const std::string& entry : subfolders(start.string())) {
      std::string usable = fw_folder_usable(with_slash((start / entry).string()) + relative_name);
      if (usable.empty()) continue;
      // Names compare as lower-case text, not as numbers: "pack_12" beats "pack_11", but "pack_9"
      // beats "pack_10".
      if (best.empty() || lower(entry) > lower(best_entry)) {
        best_entry = entry;
        best = usable;
      }
    }
    if (!best.empty()) return best;
    const fs::path up = start.parent_path();
    // The parent of a root is the root itself, so the walk has to stop there.
    if (up == start || up.empty()) break;
    start = up;
  }
  return {};
}

// Looks for a folder by its contents rather than its name: the program folder, then its parent,
// then the parent's other subfolders in name order. The first one holding a file for either
// pattern is returned, without comparing versions.
std::string fw_file_offer::find_folder_near(const fw_offer_patterns& p, const trobot_vodudoduz_parameters* device) const {
  const auto has_match = [&](const std::string& folder) {
    const std::string usable = fw_folder_usable(folder);
    if (usable.empty()) return std::string();
    if (!fw_best_file_in_folder(usable, p.primary, device, kMostEntries).empty()) return usable;
    if (!p.alternative.empty() && !fw_best_file_in_folder(usable, p.alternative, device, kMostEntries).empty()) {
      return usable;
    }
    return std::string();
  };
  const fs::path program = real_path(program_folder);
  if (std::string found = has_match(program.string()); !found.empty()) return found;
  const fs::path parent = program.parent_path();
  if (parent.empty() || parent == program) return {};
  if (std::string found = has_match(parent.string()); !found.empty()) return found;
  for (const std::string& entry : subfolders(parent.string())) {
    // The program folder was checked first and need not be listed again.
    if (parent / entry == program) continue;
    if (std::string found = has_match((parent / entry).string()); !found.empty()) return found;
  }
  return {};
}

std::string fw_file_offer::offer_from_folder(const std::string& folder, const fw_offer_patterns& p,
                                             const trobot_vodudoduz_parameters* device) const {
  const std::string real = existing_folder(folder);
  // A folder that does not exist yields no file rather than an error, so offer_file can pass
  // candidate folders without checking them.
  if (real.empty()) return {};
  const std::string at = with_slash(real);
  std::string name = fw_best_file_in_folder(at, p.primary, device, kMostEntries);
  if (name.empty() && !p.alternative.empty()) name = fw_best_file_in_folder(at, p.alternative, device, kMostEntries);
  // A family with a pattern of its own is never offered just any image while strict.
  const bool any_image_allowed = !gparams().fw_offer_class_strict || p.primary == kAnyImage;
  // The last resort when both patterns fail. The target is still handed over, so the device rules
  // of fw_best_file_in_folder apply to this wide mask as well.
  if (name.empty() && any_image_allowed) name = fw_best_file_in_folder(at, kAnyImage, device, kMostEntries);
  return name.empty() ? std::string() : at + name;
}

fw_offer_result fw_file_offer::offer_file(const trobot_vodudoduz_parameters* target,
                                          const std::string& last_chosen_file) {
  fw_offer_result r;
  r.folder = with_slash(last_folder);
  if (!target) {
    r.reason = "no target device - nothing can be offered";
    return r;
  }
  // Decided before patterns() is called, so a unit of unknown role changes neither the call
  // counter nor the remembered folder.
  if (target->type_code == 48 && !device_is_rhu(target) && !device_is_plain_modem(*target)) {
    r.reason =
        "nothing is offered yet: this unit has not reported whether it is the Modem or the RHU, and the two share "
        "every file name pattern. Picking one would be a guess. It appears as soon as the device reports its role - "
        "or choose the file yourself.";
    return r;
  }
  const fw_offer_patterns p = patterns(*target);
  // Copied before the refusal below returns, since the message matters most in that case.
  r.info_box = p.info_box;
  if (p.cannot) {
    r.cannot = true;
    r.reason = "this device cannot be updated from the Vodudoduz";
    return r;
  }

  const std::string guess = with_slash(p.guessed_folder);
  const std::string found = find_folder_upwards(p.device_folder);
  const std::string found_alternative = find_folder_upwards(p.alternative_folder);
  // Another family: its own folder replaces the one the operator browsed for the last.
  if (gparams().fw_folder_by_class && !p.device_folder.empty() && !same_ci(p.device_folder, family_key)) {
    if (!found.empty()) {
      last_folder = found;
    } else if (!found_alternative.empty()) {
      last_folder = found_alternative;
    } else if (!existing_folder(guess).empty()) {
      last_folder = guess;
    } else if (std::string near = find_folder_near(p, target); !near.empty()) {
      last_folder = near;
    }
    // Set even when no folder was found, so the next offer for this family leaves last_folder
    // alone.
    family_key = p.device_folder;
  }

  // The memo is keyed by folder name rather than by device, so families that share "04_Lumetor"
  // also share the remembered folder.
  const std::string remembered = fw_folder_memo_get(p.device_folder);
  const std::string parent = with_slash(expanded(program_folder + ".."));
  const auto at_parent = [&](const std::string& name) {
    const std::string real = existing_folder(parent + name);
    // A missing folder is returned as composed instead of empty, so it still appears among the
    // searched folders in the refusal text.
    return real.empty() ? parent + name : real;
  };
  const auto at_program = [&](const std::string& name) {
    const std::string real = existing_folder(program_folder + name);
    return real.empty() ? program_folder + name : real;
  };
  for (const std::string& entry :
       {remembered, found, found_alternative, guess, last_folder, folder_of(last_chosen_file), program_folder,
        at_program("firmware"), at_parent("firmware"), at_parent("03_RHU"), at_parent("02_Modem_hw32"),
        at_parent("04_Lumetor"), at_parent("07_Beacon_Tisk_TX"),
        at_parent("02_Ultrasound_IMU_post_processing/05_modem_hw32_RHU")}) {
    // Empty entries come from lookups that found nothing, and skipping them keeps the searched
    // list to real paths.
    if (entry.empty() || r.searched.size() >= kMostSearched) continue;
    const std::string folder = with_slash(entry);
    // Spellings that differ only in case count as one folder, and the first one is kept.
    const bool known = std::any_of(r.searched.begin(), r.searched.end(),
                                   [&](const std::string& s) { return same_ci(s, folder); });
    if (!known) r.searched.push_back(folder);
  }

  // In strict mode the operator's folder wins outright: its file of version 8100 is offered even
  // if another folder holds 8200. Otherwise the folder merely competes in the loop below.
  if (gparams().fw_offer_class_strict && !remembered.empty()) {
    if (std::string file = offer_from_folder(remembered, p, target); !file.empty()) {
      r.file = file;
      r.folder = folder_of(file);
      return r;
    }
  }
  std::optional<candidate> best;
  for (const std::string& folder : r.searched) {
    const std::string file = offer_from_folder(folder, p, target);
    if (file.empty()) continue;
    candidate c = candidate_of(file);
    // Version decides first, then write time. After 8100 from one folder, 8200 from the next
    // replaces it; a later 8200 replaces that only if it was written more recently, so a full tie
    // goes to the folder listed earlier.
    if (!best || c.version > best->version || (c.version == best->version && c.time > best->time)) best = c;
  }
  if (best) {
    r.file = best->path;
    r.folder = folder_of(best->path);
    return r;
  }

  // Even without a file the result names a folder, because file_button opens its dialog there when
  // the memo has none.
  r.folder = !found.empty() ? found : !found_alternative.empty() ? found_alternative : guess;
  std::string searched;
  for (const std::string& s : r.searched) searched += (searched.empty() ? "" : " ; ") + s;
  r.reason = "no matching firmware found for " + device_display_name(target) + " (pattern " + p.primary +
             (p.alternative.empty() ? "" : " or " + p.alternative) + "). Searched: " + searched +
             ". Nothing is offered rather than something of the wrong kind - choose the file with the button.";
  return r;
}

namespace {

// Exactly one side is filled: a file with its kind, or the reason as both hint and refusal.
// clear_on_none tells the window whether to drop its present selection when nothing is offered.
fw_offer_selection selection_of(const fw_offer_result& offer, const trobot_vodudoduz_parameters* target,
                                bool short_error_allowed, bool clear_on_none) {
  fw_offer_selection s;
  if (!offer.file.empty()) {
    s.file = offer.file;
    s.kind = fw_offer_file_kind(target, offer.file);
    return s;
  }
  s.hint = offer.reason;
  s.refusal = offer.reason;
  if (short_error_allowed && !offer.reason.empty()) s.short_error = "No firmware offered - see the reason below";
  s.clear_selection = clear_on_none;
  return s;
}

}  // namespace

fw_file_button_plan fw_file_offer::file_button(const trobot_vodudoduz_parameters* target,
                                               const std::string& last_chosen_file, bool by_operator) {
  kept = false;
  fw_file_button_plan plan;
  // Must come first, because it can change family_key and last_folder, which the lines below read.
  plan.offer = offer_file(target, last_chosen_file);
  if (plan.offer.cannot) {
    plan.refused = true;
    return plan;
  }
  const std::string remembered = fw_folder_memo_get(family_key);
  // The operator's own folder for the family comes before the offer's, so the dialog may open in a
  // different folder from the one the suggested file lies in.
  plan.dialog_folder = !remembered.empty()         ? remembered
                       : !plan.offer.folder.empty() ? plan.offer.folder
                                                    : with_slash(last_folder);
  if (!by_operator) {
    // An automatic press that finds nothing shows the short error but leaves the present selection
    // alone, unlike auto_offer, which clears it.
    plan.selection = selection_of(plan.offer, target, true, false);
    return plan;
  }
  // The selection stays unfilled here, since the operator has yet to choose; the offer only
  // supplies the suggested name, which is empty when there is no offer.
  plan.open_dialog = true;
  plan.dialog_file_name = name_of(plan.offer.file);
  plan.dialog_filter = target && device_type_is_hubrex_or_tarnex(target->type_code)
                           ? " Hubrex SW (*.hex; *.gz) (*.hex *.gz);;Any file (*.*) (*)"
                           : " Intel Hex (Hex-386) (*.hex);;*.* (*)";
  return plan;
}

void fw_file_offer::dialog_accepted(const std::string& chosen_file, const std::string& dialog_folder) {
  std::string folder = folder_of(chosen_file);
  if (folder.empty()) folder = with_slash(dialog_folder);
  // Stored under the family of the latest offer that set the key, so an offer for the device has
  // to precede this call. The next offer looks the folder up by the device folder's name.
  fw_folder_memo_put(family_key, folder);
  last_folder = folder;
}

fw_offer_selection fw_file_offer::auto_offer(const trobot_vodudoduz_parameters* target,
                                             const std::string& last_chosen_file, bool interactive) {
  // Only an interactive call adds the short error; the hint and the refusal are filled in either
  // case.
  return selection_of(offer_file(target, last_chosen_file), target, interactive, true);
}

int32_t fw_offer_file_kind(const trobot_vodudoduz_parameters* target, const std::string& path) {
  // For other families the extension is not examined: even a ".gz" path is reported as HEX. A
  // missing target is handled the same way.
  if (!target || !device_type_is_hubrex_or_tarnex(target->type_code)) return fw_mode_hex;
  return fw_write_mode_for_file(path);
}

// An empty result means the name matches; otherwise the text sets the file name against the device
// name, without the folder.
std::string fw_name_mismatch_detail(const std::string& path, const trobot_vodudoduz_parameters* target) {
  if (fw_file_name_matches_device(path, target)) return {};
  return name_of(path) + "  <->  " + device_display_name(target);
}

}  // namespace vz
