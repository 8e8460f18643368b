// What the applicability passes read of a record, its device list and the program, taken
// once per run, and the small setters every pass uses on rows that may be missing (a
// record built without a list lacks the list's rows). GUI thread only.
#pragma once

#include <initializer_list>

#include "devices/params/parameter_row.h"

namespace vz {

class trobot_vodudoduz_parameters;

struct applicability_inputs {
  int type = 0;
  int variant = 0;
  bool admin = false;      // interface mode 2
  bool user_mode = false;  // interface mode 0
  bool is_modem = false;   // 24, 46, 48, 51
  bool is_modem_x = false; // the modems and 54
  bool is_robot = false;
  bool is_tarnex = false;
  bool is_rovik = false;
  bool is_beacon_or_rovik = false;
  bool is_uwb_modem = false;
  bool port_uwb = false;   // device 0 is a UWB unit
  bool is_modem_hw27 = false;
  bool is_modem_hw32 = false;
  bool is_hubrex = false;
  bool is_hubrex_or_tarnex = false;
  bool normal_modem = false;
  bool is_lumetor = false;
  bool is_gravik_lumetor = false;
  bool hw27_family = false;
  bool is_beacon_hw27 = false;
  bool imu_variant = false;
  bool rcu = false;
  bool is_lumetor4 = false;
  bool fusion_ok = false;
  bool tx_only = false;
  bool is_tisk_tx = false;
  bool kubrel2_slave = false;
  bool kubrel2_master = false;
  bool is_lidars = false;
  bool new_gen = false;
  bool handover_fw = false;
  bool bit0 = false;
  bool dev0_bit0 = false;
  bool cap5 = false;
  bool is_rhu = false;
  int radio_chip = 0;
  bool dev0_modem_hw27 = false;
  bool us_tx = false;
  bool robot_record = false;
  bool m = false;  // a normal modem that is no remote-control unit
  bool is_device0 = false;
};

applicability_inputs applicability_inputs_of(const trobot_vodudoduz_parameters& d);
// The track-dot rows: shared by the hardware pass and the rules.
void apply_track_dot_rules(trobot_vodudoduz_parameters& d, const applicability_inputs& in);
// After a run of the rules: the map draws its devices again and the distance table looks
// at every row and column again (a device may have come or gone, or changed its kind).
void show_tree_change_on_map();

// Each sets its state to the condition, every run; a missing row is left alone.
inline void set_na(tvodudoduz_parameter* r, bool c) {
  if (r) r->not_applicable = c;
}
inline void set_vis(tvodudoduz_parameter* r, bool c) {
  if (r) r->set_visible(c);
}
inline void set_ro(tvodudoduz_parameter* r, bool c) {
  if (r) r->set_read_only(c);
}
inline void set_reserved(tvodudoduz_parameter* r, bool c) {
  if (r) r->reserved = c;
}
inline void set_na(std::initializer_list<tvodudoduz_parameter*> rows, bool c) {
  for (auto* r : rows) set_na(r, c);
}
inline void set_vis(std::initializer_list<tvodudoduz_parameter*> rows, bool c) {
  for (auto* r : rows) set_vis(r, c);
}
inline void set_ro(std::initializer_list<tvodudoduz_parameter*> rows, bool c) {
  for (auto* r : rows) set_ro(r, c);
}
inline void set_reserved(std::initializer_list<tvodudoduz_parameter*> rows, bool c) {
  for (auto* r : rows) set_reserved(r, c);
}

}  // namespace vz
