// A device list, program links and loading window for the map load, as plain records: what
// the load asks of them and does to them is kept as lines of a log.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "map/files/map_load.h"

namespace testsupport {

// The defaults describe a beacon that is reachable, awake and identified, so {} in a test means a
// unit ready to be written. Tests fill the fields by position: {true, true, false, 30} is active,
// asleep, not identifying, type 30. Reordering the fields would quietly change those cases.
struct fake_unit {
  bool active = true, asleep = false, identifying = false;
  uint8_t type = 30;
};

struct fake_load_devices : vz::map_load_devices {
  std::map<uint8_t, fake_unit> units;  // 0 is device 0
  std::vector<std::string> log;
  bool extent = false;
  double ex[4] = {0, 0, 0, 0};  // x min, x max, y min, y max
  int max_submap = -1;

  // Looks up without inserting, so a query for an unknown address does not bring that unit into
  // being as operator[] would.
  fake_unit* at(uint8_t a) {
    auto it = units.find(a);
    return it == units.end() ? nullptr : &it->second;
  }
  bool ready() override { return at(0) != nullptr; }
  unit device0_unit() override {
    const fake_unit* d = at(0);
    if (!d || !d->active) return unit::none;
    return d->type == 48 ? unit::modem : unit::beacon;
  }
  bool exists(uint8_t a) override { return at(a) != nullptr; }
  bool active(uint8_t a) override { return at(a) && at(a)->active; }
  bool asleep(uint8_t a) override { return at(a) && at(a)->asleep; }
  // An unknown address counts as still identifying, while active() and asleep() answer false for
  // it.
  bool identifying(uint8_t a) override { return !at(a) || at(a)->identifying; }
  vz::map_file_identity identity(uint8_t a) override { return {8, 47, 0, at(a) ? at(a)->type : uint8_t(0), 0, 0}; }
  void set_address_row(uint8_t, uint8_t) override {}
  // Brings a listed unit back as active with the file's type and sleep state. The log line is
  // added even when the address is not listed.
  void apply_identity(uint8_t a, const vz::map_file_identity& id, bool sleeping) override {
    if (fake_unit* d = at(a)) d->active = true, d->asleep = sleeping, d->type = id.type_code;
    log.push_back("identity " + std::to_string(a) + (sleeping ? " asleep" : ""));
  }
  // Acts on true only: passing false does not make an inactive unit active again.
  void mark_absent(uint8_t a, bool absent) override {
    if (fake_unit* d = at(a); d && absent) d->active = false;
  }
  bool compatible(uint8_t a, uint8_t type, uint8_t) override { return at(a) && at(a)->type == type; }
  // Sleep and wake requests are logged but change no state, so a test has to edit the unit itself
  // to show it answering.
  void send_to_sleep(uint8_t a) override { log.push_back("sleep " + std::to_string(a)); }
  void use_and_wake(uint8_t a) override { log.push_back("wake " + std::to_string(a)); }
  void mark_identification(uint8_t a, bool read) override {
    log.push_back(std::string(read ? "read " : "unread ") + std::to_string(a));
  }
  // Returns the requested mask unchanged, meaning every block was written. The mask is logged in
  // decimal, as in "write 5 15".
  uint32_t write_blocks(uint8_t a, uint32_t blocks, bool mark) override {
    log.push_back("write " + std::to_string(a) + " " + std::to_string(blocks) + (mark ? "" : " unmarked"));
    return blocks;
  }
  void force_classic_nia() override {}
  int active_beacon_count() override { return extent ? 4 : 0; }
  bool active_beacons_extent(double& x0, double& x1, double& y0, double& y1) override {
    x0 = ex[0], x1 = ex[1], y0 = ex[2], y1 = ex[3];
    return extent;
  }
  int max_submap_number() override { return max_submap; }
  void clear_load_marks() override {}
  bool marks_left = false;
  bool load_marks_left() override { return marks_left; }
  void mark_submap_writes() override { log.push_back("submap writes"); }
  void time_sync_on_map_load() override {}
};

struct fake_links : vz::map_load_links_stand_in {
  std::vector<std::string> errors, notices, journal_lines;
  bool wake_off = false;
  void error_dialog(const std::string& t) override { errors.push_back(t); }
  void map_notice(const std::string& t, int, uint32_t, int) override { notices.push_back(t); }
  void journal(const std::string& l) override { journal_lines.push_back(l); }
  bool no_wake() override { return wake_off; }
};

// Both waking calls overwrite one list, so a test sees the latest list but not which call brought
// it.
struct fake_wizard : vz::map_load_wizard_stand_in {
  std::vector<uint8_t> skipped, waking;
  int finished = 0;
  bool is_skipped(uint8_t a) override { return std::find(skipped.begin(), skipped.end(), a) != skipped.end(); }
  void restart_waking(const std::vector<uint8_t>& a) override { waking = a; }
  void update_waking(const std::vector<uint8_t>& a) override { waking = a; }
  void finish_waking() override { ++finished; }
};

}  // namespace testsupport
