/*
 * Turns button presses into changes of the submap list and calls on the plugged links. The freeze
 * presses go through set_map_frozen, the one place here that stores the map flag with its log,
 * modem write and history entry, and end in after_freeze_press, which clears the flag again if
 * some submap is not frozen. The update and build-mode presses test their refusals in a fixed
 * order, so the operator sees the first that applies. The list is passed in by the caller; the
 * links come from a file-wide pointer with a do-nothing fallback.
 */
#include "map/data/map_freeze.h"

#include <cmath>

#include "base/util/date_time.h"
#include "base/util/text_format.h"
#include "map/control/map_controls.h"
#include "map/data/map_state_history.h"
#include "map/data/range_matrix.h"

namespace vz {

namespace {

constexpr uint32_t kRefusalColour = 0x0040FF;  // RGB (255, 64, 0)
constexpr double kRefusalSeconds = 5;
const char* const kHw27Refusal = "Modem HW v2.7 doesn't support this function";

// A map freeze while some submap is measured still is refused; the map stays unfrozen.
void refuse_map_freeze(tsubmaps_list& list, map_freeze_links& links) {
  // With the map flag still set there is no notice, and the call below only clears the flag.
  // Otherwise the notice gets the id of the one unfrozen submap, or -1 when the list gives none.
  if (!list.map_frozen()) {
    const tsubmap* single = list.single_unfrozen_submap();
    links.notice(map_freeze_refusal(single ? single->id() : -1), kRefusalSeconds, kRefusalColour);
  }
  set_map_frozen(list, links, false);
}

// The map's own flag, once every submap is frozen. False when the press ends here.
bool toggle_map_frozen(tsubmaps_list& list, map_freeze_links& links) {
  // Only freezing waits for the zones write; unfreezing goes through at any time.
  const bool frozen = list.map_frozen();
  if (!frozen && links.zones_write_busy()) return false;
  set_map_frozen(list, links, !frozen);
  return true;
}

// The map can only stay frozen while all its submaps are.
void after_freeze_press(tsubmaps_list& list, map_freeze_links& links) {
  // On a map that is not frozen this changes nothing and logs nothing, since set_map_frozen acts
  // on a change.
  if (!list.all_frozen()) set_map_frozen(list, links, false);
  links.refresh_selected_device_rows();
}

// Whether the submap has a good distance for every pair of members, as the table holds them.
bool pair_distances_complete(const tsubmap& s) {
  // Both orders of each pair are checked, and a negative distance means there is none. A submap
  // with no members or just one has no pairs and counts as complete.
  const range_matrix& table = main_range_matrix();
  const std::vector<tsubmap_member>& m = s.members();
  for (size_t i = 0; i < m.size(); ++i)
    for (size_t j = 0; j < m.size(); ++j)
      if (i != j && (table.distance_between(m[j].address, m[i].address) < 0 || table.pair_bad(m[i].address, m[j].address)))
        return false;
  return true;
}

bool usable_modem(map_freeze_links& links) { return links.device_list() && links.modem() && !links.modem_hw27(); }

class no_device_list : public map_freeze_links {
 public:
  bool device_list() override { return false; }
  bool modem() override { return false; }
  bool modem_hw27() override { return false; }
  bool zones_write_busy() override { return false; }
  void write_submap_params(int32_t) override {}
  void write_router_params() override {}
  bool send_submap_command(uint8_t, uint8_t) override { return false; }
  void notice(const std::string&, double, uint32_t) override {}
  void left_message(const std::string&) override {}
  void log_map_freeze(bool) override {}
  void log_submap_freeze(int32_t, bool) override {}
  void freeze_robot() override {}
  void start_new_position_log() override {}
  void submap_unfrozen(int32_t) override {}
  void log_freeze_submap(int32_t, bool) override {}
  void refresh_selected_device_rows() override {}
};

// Not owned: the plugged object must outlive its use here, or be replaced by null, which brings
// the fallback back.
map_freeze_links* plugged = nullptr;

}  // namespace

map_freeze_links& freeze_links() {
  static no_device_list none;
  return plugged ? *plugged : none;
}

void set_freeze_links(map_freeze_links* links) { plugged = links; }

void set_map_frozen(tsubmaps_list& list, map_freeze_links& links, bool on) {
  // Taken before the flag is stored; afterwards the two would always be equal and no change would
  // be logged or sent.
  const bool changed = on != list.map_frozen();
  list.set_map_frozen_flag(on);
  if (changed) links.log_map_freeze(on);
  if (on) links.freeze_robot();
  if (changed && links.device_list()) links.write_router_params();
  if (on) {
    map_state_history().record_freeze();
    links.start_new_position_log();
  }
}

bool reload_pair_distances(tsubmap& submap, double now_days) {
  const range_matrix& table = main_range_matrix();
  // Each address comes from the submap's own members, so find_beacon below is expected to find it
  // and its result is used unchecked.
  std::vector<uint8_t> addresses;
  for (const tsubmap_member& m : submap.members()) addresses.push_back(m.address);
  for (uint8_t a : addresses) {
    tsubmap_member& m = *submap.find_beacon(a);
    m.measured_distances.clear();
    for (uint8_t other : addresses) {
      if (other == a) continue;
      // Metres become rounded millimetres: 2.5 is stored as 2500, and a missing distance as -1000.
      // A bad pair keeps its distance here and only shows in the returned false.
      const double metres = table.distance_between(other, a);
      m.measured_distances.push_back(
          {.other = other, .distance_mm = metres < 0 ? -1000 : int32_t(std::lround(metres * 1000)), .time = now_days});
    }
  }
  return pair_distances_complete(submap);
}

void freeze_press(tsubmaps_list& list, map_freeze_links& links) {
  if (tsubmap* s = list.selected()) {
    const bool freeze = !s->frozen();
    // A frozen submap keeps its members' distances as the table holds them now.
    if (freeze) s->snapshot_frozen_distances(main_range_matrix());
    list.set_current_frozen(freeze);
    if (!freeze) {
      // An unfrozen submap is rebuilt from every measurement again.
      s->manual_build = false;
      // Must come before the parameter write, so that the axes frame is pinned before the modem
      // solves the submap again.
      links.submap_unfrozen(s->id());
    }
    links.write_submap_params(0);
    if (!freeze) reload_pair_distances(*s, now_local_days());
    links.log_submap_freeze(s->id(), freeze);
    if (freeze) links.log_freeze_submap(s->id(), !pair_distances_complete(*s));
  } else if (list.all_frozen()) {
    // A press that ends here skips after_freeze_press, leaving flag and rows as they were.
    if (!toggle_map_frozen(list, links)) return;
  } else if (!list.map_frozen() && list.count() == 1) {
    tsubmap* only = list.at(0);
    // The submap is frozen before the map; otherwise after_freeze_press would find it unfrozen and
    // clear the map flag again.
    only->set_frozen(true);
    links.write_submap_params(1);
    set_map_frozen(list, links, true);
    links.log_freeze_submap(only->id(), !pair_distances_complete(*only));
  } else {
    refuse_map_freeze(list, links);
  }
  // Unfreezing one submap of a frozen map also unfreezes the map here, with its own log line and
  // router write.
  after_freeze_press(list, links);
}

// False only when no submap is selected; a refused freeze and a press ended by the zones write
// both return true.
bool short_freeze_press(tsubmaps_list& list, map_freeze_links& links) {
  if (!list.selected()) return false;
  if (list.all_frozen()) {
    if (!toggle_map_frozen(list, links)) return true;
  } else {
    refuse_map_freeze(list, links);
  }
  after_freeze_press(list, links);
  return true;
}

std::string freeze_hint(const tsubmaps_list& list) {
  if (const tsubmap* s = list.selected())
    return std::string(s->frozen() ? "Click to unfreeze the submap " : "Click to freeze the submap ") +
           int_to_str_pad2(s->id());
  return list.map_frozen() ? "Click to unfreeze the map" : "Click to freeze the map";
}

bool manual_update_unavailable(const tsubmaps_list& list, map_freeze_links& links) {
  const tsubmap* s = list.selected();
  // The null test comes first, as the later terms read the submap.
  return !s || s->frozen() || !s->manual_build || map_model_changed() || !usable_modem(links);
}

void manual_update_press(tsubmaps_list& list, map_freeze_links& links) {
  if (!links.device_list()) return;
  const tsubmap* s = list.selected();
  if (links.modem_hw27())
    links.left_message(kHw27Refusal);
  else if (!s)
    links.left_message("Select submap to update!");
  else if (s->frozen())
    links.left_message("Unfreeze submap to update !");
  else if (!s->manual_build)
    links.left_message("Select manual build mode for update !");
  else if (map_model_changed())
    links.left_message("Apply changes before update !");
  else if (!manual_update_unavailable(list, links))
    links.send_submap_command(3, uint8_t(s->id()));
}

bool build_mode_unavailable(const tsubmaps_list& list, map_freeze_links& links) {
  const tsubmap* s = list.selected();
  return !s || !usable_modem(links) || s->frozen();
}

void build_mode_press(tsubmaps_list& list, map_freeze_links& links) {
  if (!links.device_list()) return;
  tsubmap* s = list.selected();
  if (links.modem_hw27()) {
    links.left_message(kHw27Refusal);
  } else if (!s) {
    links.left_message("Select submap to change build mode!");
  } else if (s->frozen()) {
    // What remains when this test fails is a device 0 that is no modem: the press then ends
    // without a message.
    links.left_message("Unfreeze submap to change build mode !");
  } else if (!build_mode_unavailable(list, links)) {
    s->manual_build = !s->manual_build;
    links.write_submap_params(0);
  }
}

}  // namespace vz
