/*
 * Decides whether a firmware file may go to a device and picks the best fitting file from a
 * folder, judging by names and by the image's address range. Lowercased names are searched for
 * whole words to give the file a role, which the gate compares with the role of the device. The
 * window check runs that gate before it looks at addresses, while the folder search uses a
 * stricter fit test of its own. The override flag, the folder memo and the command-file link are
 * program-wide, and one reset restores all three.
 */
#include "firmware/fw_file_checks.h"

#include <fnmatch.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "base/state/stand_ins.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "firmware/fw_flash_indicator.h"
#include "firmware/fw_image.h"
#include "firmware/fw_name_match.h"

namespace vz {

namespace {

constexpr int32_t kInterfaceModeAdmin = 2;
constexpr uint32_t kBaseLow = 0x8000;    // lumetor, gravik lumetor, modem HW3.2
constexpr uint32_t kBaseHigh = 0x10000;  // the lumetor-4 families

class command_file_stand_in : public fw_command_file_watch, public stand_in {
 public:
  // Until a real watch is linked this one answers that no update is pending, so the role gate
  // never refuses on that ground.
  command_file_stand_in() : stand_in("firmware checks -> command-file start") {}
  bool update_pending() override { return false; }
};

// Stays set until it is cleared or reset; passing the gate does not use it up.
bool g_role_override = false;
std::map<std::string, std::string>& folder_memo() {
  static std::map<std::string, std::string> memo;
  return memo;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Knows lowercase letters only, so text must go through lower() first. Underscores, dashes and
// dots separate words.
bool word_char(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

std::string file_name_only(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_delimiter(char c) { return c == '/' || c == '\\'; }

// digits is a minimum width: shorter values are padded with zeros and longer ones keep all their
// digits.
std::string hex_text(uint64_t v, int digits) {
  char buf[24];
  std::snprintf(buf, sizeof(buf), "%0*llX", digits, static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace

// A hit inside a longer word does not end the search. In "rhubarb_rhu" the hit at 0 is followed by
// 'b' and rejected, then the one at 8 stands after '_' at the end of the text and counts.
bool word_in_text(std::string_view text, std::string_view word) {
  if (word.empty()) return false;
  for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const bool open_before = at == 0 || !word_char(text[at - 1]);
    const size_t after = at + word.size();
    const bool open_after = after >= text.size() || !word_char(text[after]);
    if (open_before && open_after) return true;
  }
  return false;
}

// The order of the tests is the rule: a clear file name beats the folder, and the folder beats a
// bare "modem". So "rhu/modem_hw32.hex" is main modem, while "rhu/modem_v1000.hex" is RHU. A
// beacon file gets no role even inside an RHU folder. The reason stays empty when there is no
// role.
fw_role fw_file_role(const std::string& path, std::string& reason) {
  const std::string name = lower(file_name_only(path));
  const std::string full = lower(path);
  reason.clear();
  if (word_in_text(name, "rhu") || word_in_text(name, "radio2usb")) {
    reason = "the file name says RHU";
    return fw_role_rhu;
  }
  if (word_in_text(name, "beacon")) return fw_role_none;
  if (word_in_text(name, "modem") && word_in_text(name, "hw32")) {
    reason = "the file name is a modem hw3.2 image and does not say RHU";
    return fw_role_main_modem;
  }
  if (word_in_text(full, "rhu")) {
    reason = "the file name carries no role and the folder says RHU";
    return fw_role_rhu;
  }
  if (word_in_text(name, "modem")) {
    reason = "the file name says modem and nothing in the name or the folder says RHU";
    return fw_role_main_modem;
  }
  return fw_role_none;
}

fw_role fw_device_role(const trobot_vodudoduz_parameters* device) {
  if (!device) return fw_role_none;
  if (device_is_rhu(device)) return fw_role_rhu;
  // The shift accepts variants 0 to 15, so 0x0F is a main modem and 0x10 is not. The RHU test has
  // to come first, because it takes precedence over the type code.
  if (device->type_code == 48 && (device->variant >> 4) == 0) return fw_role_main_modem;
  return fw_role_none;
}

void fw_role_override_set() { g_role_override = true; }
void fw_role_override_clear() { g_role_override = false; }
bool fw_role_override() { return g_role_override; }

// Returns the pointer by reference so that another watch can be linked by assignment. The pointer
// is not owned here, so a linked watch must outlive its use or be replaced first.
fw_command_file_watch*& fw_command_file_link() {
  static fw_command_file_watch* link = &shared_stand_in<command_file_stand_in>();
  return link;
}

void fw_file_checks_reset() {
  g_role_override = false;
  folder_memo().clear();
  fw_command_file_link() = &shared_stand_in<command_file_stand_in>();
}

// Refuses only when both roles are known and differ. A true result can still carry a non-empty
// reason, when a crossing was let through by the override or by operator choice, so callers must
// go by the return value and not by the text.
bool fw_role_gate(const std::string& path, const trobot_vodudoduz_parameters* device, std::string& reason) {
  reason.clear();
  std::string file_reason;
  const fw_role file_role = fw_file_role(path, file_reason);
  const fw_role device_role = fw_device_role(device);
  if (device_role == fw_role_none || file_role == fw_role_none || file_role == device_role) return true;

  const std::string file = file_name_only(path);
  const std::string target = device_display_name(device);
  if (device_role == fw_role_rhu) {
    reason = "this file is the MAIN MODEM firmware (" + file + ") and the target is " + target +
             " - refusing to write main-modem firmware into an RHU";
  } else {
    reason = "this file is the RHU firmware (" + file + ") and the target is " + target +
             " - refusing to write RHU firmware into the main modem";
  }
  reason += ". Decided by the file name and the folder only (" + file_reason +
            "): the .hex carries no identity record, so this is a NAME check, not identity.";

  if (g_role_override) return true;  // the command file has reported the forced write itself
  // The override has already returned above, so it also beats this setting. A pending command-file
  // update blocks a crossing unless the interface is in admin mode.
  if (gparams().fw_role_crossing_block) return false;
  if (fw_command_file_link()->update_pending() && get_interface_mode() != kInterfaceModeAdmin) return false;

  const std::string choice = file + " -> " + target + " (" + file_reason + ")";
  fw_flash_indicator& indicator = flash_indicator();
  // The setting only chooses how the indicator presents the crossing; the write is allowed and the
  // note is logged either way.
  if (gparams().fw_role_change_soft_band) {
    indicator.role_change(target, device_role == fw_role_rhu ? "ROLE CHANGE: RHU -> MODEM" : "ROLE CHANGE: MODEM -> RHU",
                          "operator choice: " + choice);
  } else {
    indicator.recovery_write(target, "ROLE CROSSING ALLOWED (operator choice): " + choice);
  }
  indicator.fail_log("role gate", "Note: " + reason);
  return true;
}

// Compares whole path elements in any letter case: "/fw/OLD/a.hex" matches, "/fw/older/a.hex" does
// not. The last element is never tested, so a file that is itself called "old" passes.
bool path_has_old_folder(const std::string& path) {
  const std::string p = lower(path);
  size_t begin = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    if (!is_delimiter(p[i])) continue;
    if (p.compare(begin, i - begin, "old") == 0 && i - begin == 3) return true;  // an element before the name
    begin = i + 1;
  }
  return false;
}

// Stricter than the role gate: for a device with a known role, a file without a role is turned
// down here, while the gate would let it pass. A null device has no role, so only the old-folder
// rule applies to it.
bool fw_file_fits_device(const std::string& path, const trobot_vodudoduz_parameters* device) {
  if (path_has_old_folder(path)) return false;
  const fw_role device_role = fw_device_role(device);
  if (device_role == fw_role_none) return true;
  std::string reason;
  return fw_file_role(path, reason) == device_role;
}

// Takes the last 'v' that starts a word and is followed by 4 to 6 digits, or gives -1.
// "modem_v12_v3041.hex" gives 3041, since v12 is too short, and the 'v' in "dev3041" is skipped
// because a letter precedes it. Six digits at most keep std::stoi within range.
int32_t fw_version_in_name(const std::string& path) {
  const std::string name = lower(file_name_only(path));
  int32_t found = -1;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != 'v' || (i > 0 && word_char(name[i - 1]))) continue;
    size_t digits = 0;
    while (i + 1 + digits < name.size() && std::isdigit(static_cast<unsigned char>(name[i + 1 + digits]))) ++digits;
    if (digits >= 4 && digits <= 6) found = std::stoi(name.substr(i + 1, digits));
  }
  return found;
}

bool name_says_rovik(const std::string& name) {
  const std::string n = lower(name);
  return n.find("rovik") != std::string::npos || n.find("mobile") != std::string::npos;
}

bool name_says_stationary(const std::string& name) { return lower(name).find("stationary") != std::string::npos; }

// Compares by class rank, then version, then file time. With the strict setting and type 57,
// "rovik_v1000.hex" therefore beats "fw_v2000.hex", and names saying stationary are dropped.
// Returns the bare file name, or an empty string if the folder cannot be opened or nothing fits.
std::string fw_best_file_in_folder(const std::string& folder, const std::string& mask,
                                   const trobot_vodudoduz_parameters* device, int32_t most_entries) {
  namespace fs = std::filesystem;
  std::string best;
  int32_t best_rank = 0;
  int32_t best_version = INT32_MIN;
  fs::file_time_type best_time{};
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return best;
  const bool strict = gparams().fw_offer_class_strict && device;
  int32_t entries = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;  // a listing error ends the search with the best so far
    const std::string name = it->path().filename().string();
    if (fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
    // Every entry that matches the mask counts towards the limit, including folders and files that
    // do not fit. Past the limit, the result depends on the order in which the directory lists its
    // entries.
    if (entries++ >= most_entries) break;
    std::error_code type_ec;
    if (it->is_directory(type_ec)) continue;
    if (!fw_file_fits_device(it->path().string(), device)) continue;
    int32_t rank = 0;
    if (strict && device->type_code == 57) {
      if (name_says_stationary(name)) continue;
      if (name_says_rovik(name)) rank = 1;
    } else if (strict && device->type_code == 56) {
      if (name_says_rovik(name)) continue;
      if (name_says_stationary(name)) rank = 1;
    }
    const int32_t version = fw_version_in_name(name);
    std::error_code time_ec;
    fs::file_time_type time = it->last_write_time(time_ec);
    if (time_ec) time = {};
    const bool better = best.empty() || rank > best_rank || (rank == best_rank && version > best_version) ||
                        (rank == best_rank && version == best_version && time > best_time);
    if (better) {
      best = name;
      best_rank = rank;
      best_version = version;
      best_time = time;
    }
  }
  return best;
}

// The known flag must be read before the result: 0 stands for a missing device or an unlisted
// type, not for a base address.
uint32_t fw_app_base(const trobot_vodudoduz_parameters* device, bool& known) {
  known = false;
  if (!device) return 0;
  const int type = device->type_code;
  if (type >= 56 && type <= 59) {
    known = true;
    return kBaseHigh;
  }
  if ((type >= 42 && type <= 45) || type == 48) {
    known = true;
    return kBaseLow;
  }
  return 0;
}

bool fw_check_image_window(const fw_window_target& target, int32_t start, int32_t end, std::string& reason) {
  reason.clear();
  if (!target.device) {
    reason = "no target device";
    return false;
  }
  // A named-file write skips both name checks, and the early return below skips its range checks
  // too. A gz package is checked by name but not by range.
  if (target.write_mode != fw_mode_named_file) {
    if (!fw_file_name_matches_device(target.file, target.device)) {
      reason = "file name does not match the target device family: " + file_name_only(target.file);
      return false;
    }
    if (!fw_role_gate(target.file, target.device, reason)) return false;
    // The gate may have left a note on a crossing it allowed; clearing it keeps the reason empty
    // on success.
    reason.clear();
  }
  if (target.write_mode == fw_mode_gz_package || target.write_mode == fw_mode_named_file) return true;
  // Turning negative starts away here also keeps the later conversion to unsigned exact.
  if (start < 0 || start >= end) {  // the image holds offsets from 0 only
    reason = "empty image (start 0x" + hex_text(static_cast<uint32_t>(start), 6) + ", end 0x" +
             hex_text(static_cast<uint32_t>(end), 6) + ")";
    return false;
  }
  // The end is exclusive, so an image that ends exactly at kFwImageSize still fits.
  if (end > kFwImageSize) {
    reason = "image ends at 0x" + hex_text(static_cast<uint32_t>(end), 6) + ", past the flash window 0x" + "400000";
    return false;
  }
  bool known = false;
  const uint32_t base = fw_app_base(target.device, known);
  const auto folded = [](uint64_t offset) { return hex_text(offset + kFwArmFlashBase, 8); };
  if (known) {
    const auto s = static_cast<uint32_t>(start);
    if (s < base) {
      reason = "image starts at 0x" + folded(s) + ", BELOW the application base 0x" + folded(base) +
               " - it contains bootloader area and would destroy the way back";
      return false;
    }
    const uint32_t other = base == kBaseLow ? kBaseHigh : kBaseLow;
    // Only a low-base device can get here with a match: a start of 0x10000 on type 48 is refused,
    // while 0x9000 passes. On type 57 a start of 0x8000 has already failed the test above.
    if (s == other) {
      reason = "image starts at 0x" + folded(s) + ", which is the application base of the OTHER platform - this target's" +
               " base is 0x" + folded(base);
      return false;
    }
    return true;
  }
  // With no known base, offset 0 is the only start refused.
  if (start > 0) return true;
  reason = std::string("image starts at flash offset 0 (0x") + "08000000" +
           ") - that is the bootloader, never writable through this path";
  return false;
}

std::string fw_folder_memo_get(const std::string& key) {
  const auto it = folder_memo().find(lower(key));
  if (it == folder_memo().end()) return {};
  std::error_code ec;
  // A remembered folder that is gone gives an empty string, but its entry stays, so it is found
  // again once the folder is back.
  return std::filesystem::is_directory(it->second, ec) ? it->second : std::string();
}

void fw_folder_memo_put(const std::string& key, const std::string& folder) {
  // An empty folder must stop here, since back() on an empty string is undefined. The slash added
  // below lets a file name be appended directly.
  if (key.empty() || folder.empty()) return;
  folder_memo()[lower(key)] = is_delimiter(folder.back()) ? folder : folder + "/";
}

}  // namespace vz
