// The firmware file the firmware window proposes for its target, so that the operator
// rarely has to browse. The firmware package is a tree of numbered family folders
// ("02_Modem_HW32", "04_Lumetor", ...) that lies a few levels above the program folder in
// an installation; each device family knows its folder there and the name pattern of its
// images (IA and NIA variants). The offer finds those folders from the program folder,
// asks every likely folder for its best file and proposes the best of them - or nothing,
// with the reason, rather than an image of the wrong kind.
//
// Nothing here shows anything: every decision comes back as plain paths and texts that
// the window puts in its file box, its notes and its open dialog. The window keeps one
// `fw_file_offer` for its whole life (the last folder, the family, the call count).
// Folder names are matched without regard to case, as the package is often copied from
// elsewhere with its names' case changed. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vz {

class trobot_vodudoduz_parameters;
class tvodudoduz_profile;

// What the family table gives for a device.
struct fw_offer_patterns {
  std::string primary = "*.hex";
  std::string alternative;         // empty: none
  std::string device_folder;       // relative to the package base (absolute in the beacon test build)
  std::string alternative_folder;  // relative to the program's parent folder
  // The device's folder (else the alternative one) when it exists, with a trailing '/';
  // else the last folder unchanged.
  std::string guessed_folder;
  bool cannot = false;  // this family is never updated from the program
  // Shown to the operator in an information box (OK) when not empty.
  std::string info_box;
};

// The offer for one target.
struct fw_offer_result {
  std::string file;    // full path; empty when nothing is offered
  std::string folder;  // the folder of the file, else the family's folder, else the last one
  std::string reason;  // why nothing is offered (empty with a file)
  bool cannot = false;
  std::string info_box;               // see fw_offer_patterns
  std::vector<std::string> searched;  // the folders asked, in order
};

// What the window does with an offer made without the open dialog.
struct fw_offer_selection {
  std::string file;  // select this file (the window's offered flag set), or nothing
  int32_t kind = 0;  // the load kind of the file (see fw_offer_file_kind)
  // No file: the file box's hint, the refusal (empty: clear it), and a short error to
  // show when not empty.
  std::string hint;
  std::string refusal;
  std::string short_error;
  // No file: the last chosen file is forgotten and the selected file cleared.
  bool clear_selection = false;
};

// What the file button does.
struct fw_file_button_plan {
  fw_offer_result offer;
  // The offer says this device is never updated: the refusal is offer.reason when that is
  // not empty; nothing more happens.
  bool refused = false;
  // Opened by the operator: the open dialog starts in dialog_folder with dialog_file_name
  // proposed and dialog_filter (Qt's "caption (masks);;..." form) as its filter.
  bool open_dialog = false;
  std::string dialog_folder;
  std::string dialog_file_name;
  std::string dialog_filter;
  // Without the operator (the window's own offer): what to select or show.
  fw_offer_selection selection;
};

class fw_file_offer {
 public:
  // The run's program folder and build profile.
  fw_file_offer();
  fw_file_offer(std::string program_folder, const tvodudoduz_profile& profile);

  // The offer for a target (none: nothing, with the reason). last_chosen_file is the
  // window's last chosen file, whose folder is searched too.
  fw_offer_result offer_file(const trobot_vodudoduz_parameters* target, const std::string& last_chosen_file = {});
  // The family table for a device, with the build's adjustments and the guessed folder.
  fw_offer_patterns patterns(const trobot_vodudoduz_parameters& device);

  // The file button: by_operator opens the dialog, otherwise the offered file is
  // selected at once. Clears the kept flag.
  fw_file_button_plan file_button(const trobot_vodudoduz_parameters* target, const std::string& last_chosen_file,
                                  bool by_operator);
  // The operator accepted the dialog with this file: its folder (the dialog's start folder
  // when the name has none) is remembered for the family and becomes the last folder.
  void dialog_accepted(const std::string& chosen_file, const std::string& dialog_folder);
  // The offer for the next unit of a chain of updates, without the dialog; the short
  // error only when interactive.
  fw_offer_selection auto_offer(const trobot_vodudoduz_parameters* target, const std::string& last_chosen_file,
                                bool interactive);
  // The window selected a file (accepted: selected with no refusal).
  void selection_done(bool accepted) { kept = accepted; }

  // The file one folder offers for the patterns (full path, empty when none): its best file
  // for the primary pattern, else the alternative, else any image unless the class is
  // strict and the family has a pattern of its own.
  std::string offer_from_folder(const std::string& folder, const fw_offer_patterns& p,
                                const trobot_vodudoduz_parameters* device) const;
  // The folder of that name in the program folder or up to three levels above it, or in
  // one of their subfolders; with a trailing '/', empty when none.
  std::string find_folder_upwards(const std::string& relative_name) const;
  // The first folder near the program holding a file for the patterns; empty when none.
  std::string find_folder_near(const fw_offer_patterns& p, const trobot_vodudoduz_parameters* device) const;

  std::string program_folder;  // with a trailing '/'
  const tvodudoduz_profile* profile;
  std::string last_folder;     // initially the program folder
  std::string family_key;      // the device folder of the last offer
  bool kept = false;           // the last offer or dialog choice was accepted
  int32_t call_count = 0;      // alternates the distance meter's TX and RX images
};

// The load kind of a file for the target: 0 Intel HEX; for a hubrex or tarnex the
// extension decides: ".gz" 1, ".hex" 0, anything else 2.
int32_t fw_offer_file_kind(const trobot_vodudoduz_parameters* target, const std::string& path);

// Why a chosen file's name does not suit the target's family: its name without folder +
// "  <->  " + the target's display name; empty when it suits. The window puts its own
// refusal words before it.
std::string fw_name_mismatch_detail(const std::string& path, const trobot_vodudoduz_parameters* target);

// A folder the offer may use: named, under no "old" folder, existing (the spelling on
// disk, with a trailing '/', or empty).
std::string fw_folder_usable(const std::string& folder);

}  // namespace vz
