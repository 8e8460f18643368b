// What the firmware wizard asks of parts built beside it: which file to offer a device
// and where the open dialog starts, whether the group update box is offered, the default
// settings written back after a good update, and the flash indicator's looks for the
// message panel. Each starts as a named stand-in with the neutral answer (nothing offered,
// no group box, nothing armed, no banner) until the program plugs the real ones.
#pragma once

#include <cstdint>
#include <string>

#include "base/state/stand_ins.h"

class QFont;

namespace vz {

class trobot_vodudoduz_parameters;

// What the offer found for a target. cannot: the device cannot be updated from here at all
// (the reason says why). folder: where the open dialog starts when no folder is remembered
// for the family; family: the key the chosen folder is remembered under.
struct fw_offer_answer {
  std::string file;    // full path; empty when nothing fits
  std::string folder;  // with a trailing separator, or empty
  std::string family;
  std::string reason;  // why nothing is offered; empty when a file is
  bool cannot = false;
};

// Whether the group update box is offered for the target, its caption and why not.
struct fw_group_answer {
  bool offered = false;
  std::string caption = "Update all similar beacons";
  std::string reason;
};

// The flash indicator as the wizard's message panel shows it: colours 0x00BBGGRR, the
// one-line banner and the three-line form, each fitted to the width given.
struct fw_msg_look {
  uint32_t background = 0xF0F0F0;
  uint32_t text_colour = 0;
  std::string banner;
  std::string form;
};

class fw_wizard_services {
 public:
  virtual ~fw_wizard_services() = default;
  // last_folder is the wizard's last folder; the offer may move it to the target family's
  // folder (a switch of family follows the family's folder).
  virtual fw_offer_answer offer_file(const trobot_vodudoduz_parameters* target, std::string& last_folder) = 0;
  virtual fw_group_answer group_availability(const trobot_vodudoduz_parameters* target) = 0;
  // The default settings written back after a good update, by the unit's short CPU id.
  virtual void arm_post_update_defaults(const std::string& cpu_id) = 0;
  virtual void cancel_post_update_defaults() = 0;
  virtual fw_msg_look msg_look(const QFont& banner_font, int banner_width, const QFont& form_font,
                               int form_width) = 0;
};

// Nothing offered (the operator chooses the file), no group box, no defaults armed, and
// for the panel the restart watch's banner alone (no form: the write's own texts stay).
class fw_wizard_services_stand_in : public fw_wizard_services, public stand_in {
 public:
  fw_wizard_services_stand_in() : stand_in("firmware window -> file offer, group update, post-update defaults") {}
  fw_offer_answer offer_file(const trobot_vodudoduz_parameters*, std::string& last_folder) override {
    fw_offer_answer a;
    a.folder = last_folder;
    return a;
  }
  fw_group_answer group_availability(const trobot_vodudoduz_parameters*) override { return {}; }
  void arm_post_update_defaults(const std::string&) override {}
  void cancel_post_update_defaults() override {}
  fw_msg_look msg_look(const QFont&, int, const QFont&, int) override;
};

fw_wizard_services*& fw_wizard_links();

}  // namespace vz
