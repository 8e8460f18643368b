// Whether the firmware window offers its "update all" box for the current target: with
// the box checked the write job flashes every device of the same kind behind the modem,
// one after another, with the same file. Only the newer beacons behind a modem that can
// drive such a write take part, and a hubrex reached through the main modem takes its
// own group write. The window asks when it opens for a device, after every write and when
// the command file starts an update, and shows the answer as it comes back.
#pragma once

#include <string>

namespace vz {

class trobot_vodudoduz_parameters;

struct fw_group_update_inputs {
  const trobot_vodudoduz_parameters* target = nullptr;   // the window's target
  const trobot_vodudoduz_parameters* device0 = nullptr;  // the unit bound to the main port
  bool relay_mode = false;   // the list reaches the selected device through the main modem
  bool box_checked = false;  // the box as the operator left it
};

struct fw_group_update_answer {
  // False without a target: the box and its hints stay as they are.
  bool evaluated = false;
  bool offered = false;  // the box is enabled
  bool checked = false;  // the box's state: as the operator left it while offered, else off
  std::string caption;   // "Update all similar beacons" or "Update all hubrexes"
  std::string reason;    // why the box is not offered; empty when it is
  // The box's caption: the caption, with " - n/a here" when a reason is set.
  std::string box_caption;
  // The hint of the box and of the strip that holds it.
  std::string hint;
  // The hint of the box that applies the default settings after an update.
  std::string apply_default_hint;
};

fw_group_update_answer fw_group_update_availability(const fw_group_update_inputs& in);

}  // namespace vz
