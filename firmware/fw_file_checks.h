// Whether a firmware file suits its target. A HEX file carries no identity record, so
// every identity decision here is made from the file's name and folder, and the refusal
// texts say so in plain words; the loaded image's extent is checked against the target's
// flash layout so that a write never reaches the bootloader. The same rules pick the best
// file of a folder when the firmware window offers one.
//
// Roles: a main modem (a plain modem HW3.2) and an RHU (a radio-to-USB unit) run
// different firmware on the same hardware; writing one's file into the other is refused
// or at least announced.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vz {

class trobot_vodudoduz_parameters;

enum fw_role : int32_t { fw_role_none = 0, fw_role_main_modem = 1, fw_role_rhu = 2 };

// The word stands in the text between characters outside 0-9 and a-z (or the text's
// ends). Both are lower-case already.
bool word_in_text(std::string_view text, std::string_view word);

// The role a file's name (or, failing that, its folder) gives it, and why; the reason is
// empty for no role.
fw_role fw_file_role(const std::string& path, std::string& reason);
fw_role fw_device_role(const trobot_vodudoduz_parameters* device);

// True when the write may go ahead. A crossing of roles fills the reason; allowed by the
// operator's choice it is announced through the flash indicator.
bool fw_role_gate(const std::string& path, const trobot_vodudoduz_parameters* device, std::string& reason);
// A command-file flash given with "force" allows a crossing of roles for its own update;
// the command files clear it when that update has ended.
void fw_role_override_set();
void fw_role_override_clear();
bool fw_role_override();

// For the automatic offer: never a file under an "old" folder; for a device with a role,
// only a file of the same role.
bool fw_file_fits_device(const std::string& path, const trobot_vodudoduz_parameters* device);
bool path_has_old_folder(const std::string& path);
// The number after a 'v' that begins a word of the name, 4 to 6 digits; the last one
// counts; -1 when none.
int32_t fw_version_in_name(const std::string& path);
bool name_says_rovik(const std::string& name);
bool name_says_stationary(const std::string& name);

// The best file of the folder for the device (name only, empty when none): one that fits,
// of the right class, of the highest version, the newest; looks at most most_entries
// entries matching the mask ("*.hex").
std::string fw_best_file_in_folder(const std::string& folder, const std::string& mask,
                                   const trobot_vodudoduz_parameters* device, int32_t most_entries);

// The flash offset of the application of the device's hardware family.
uint32_t fw_app_base(const trobot_vodudoduz_parameters* device, bool& known);

// What the extent check reads of the firmware window: its target, its file, the write mode
// of the loaded file (0 HEX, 1 .gz package, 2 named file).
struct fw_window_target {
  const trobot_vodudoduz_parameters* device = nullptr;
  std::string file;
  int32_t write_mode = 0;
};
// The image [start, end) in flash offsets against the target; false with the reason.
bool fw_check_image_window(const fw_window_target& target, int32_t start, int32_t end, std::string& reason);

// Folders the operator last took files from, by key, for the run only.
std::string fw_folder_memo_get(const std::string& key);
void fw_folder_memo_put(const std::string& key, const std::string& folder);

// Whether a firmware start from the command file waits; the start of a write tells. A
// stand-in answers no until the wiring plugs it.
class fw_command_file_watch {
 public:
  virtual bool update_pending() = 0;

 protected:
  ~fw_command_file_watch() = default;
};
fw_command_file_watch*& fw_command_file_link();

// A fresh run: no override, an empty memo, the stand-in link (program start; tests).
void fw_file_checks_reset();

}  // namespace vz
