#include "map/data/map_freeze.h"

#include "base/util/text_format.h"
#include "map/control/map_controls.h"

namespace vz {

namespace {

constexpr uint32_t kRefusalColour = 0x0040FF;  // RGB (255, 64, 0)
constexpr double kRefusalSeconds = 5;
const char* const kHw27Refusal = "Modem HW v2.7 doesn't support this function";

// A map freeze while some submap is measured still is refused; the map stays unfrozen.
void refuse_map_freeze(tsubmaps_list& list, map_freeze_links& links) {
  if (!list.map_frozen()) {
    const tsubmap* single = list.single_unfrozen_submap();
    links.notice(map_freeze_refusal(single ? single->id() : -1), kRefusalSeconds, kRefusalColour);
  }
  set_map_frozen(list, links, false);
}

// The map's own flag, once every submap is frozen. False when the press ends here.
bool toggle_map_frozen(tsubmaps_list& list, map_freeze_links& links) {
  const bool frozen = list.map_frozen();
  if (!frozen && links.zones_write_busy()) return false;
  set_map_frozen(list, links, !frozen);
  return true;
}

// The map can only stay frozen while all its submaps are.
void after_freeze_press(tsubmaps_list& list, map_freeze_links& links) {
  if (!list.all_frozen()) set_map_frozen(list, links, false);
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
};

map_freeze_links* plugged = nullptr;

}  // namespace

map_freeze_links& freeze_links() {
  static no_device_list none;
  return plugged ? *plugged : none;
}

void set_freeze_links(map_freeze_links* links) { plugged = links; }

void set_map_frozen(tsubmaps_list& list, map_freeze_links& links, bool on) {
  const bool changed = on != list.map_frozen();
  list.set_map_frozen_flag(on);
  if (!changed) return;
  links.log_map_freeze(on);
  if (links.device_list()) links.write_router_params();
}

void freeze_press(tsubmaps_list& list, map_freeze_links& links) {
  if (tsubmap* s = list.selected()) {
    const bool freeze = !s->frozen();
    list.set_current_frozen(freeze);
    // An unfrozen submap is rebuilt from every measurement again.
    if (!freeze) s->manual_build = false;
    links.write_submap_params(0);
    links.log_submap_freeze(s->id(), freeze);
  } else if (list.all_frozen()) {
    if (!toggle_map_frozen(list, links)) return;
  } else if (!list.map_frozen() && list.count() == 1) {
    tsubmap* only = list.at(0);
    only->set_frozen(true);
    links.write_submap_params(1);
    set_map_frozen(list, links, true);
    links.log_submap_freeze(only->id(), true);
  } else {
    refuse_map_freeze(list, links);
  }
  after_freeze_press(list, links);
}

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
  return !s || s->frozen() || !s->manual_build || !usable_modem(links);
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
    links.left_message("Unfreeze submap to change build mode !");
  } else if (!build_mode_unavailable(list, links)) {
    s->manual_build = !s->manual_build;
    links.write_submap_params(0);
  }
}

}  // namespace vz
