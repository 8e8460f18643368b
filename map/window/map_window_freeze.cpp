// The map's freeze block of buttons acts on the program's submaps through device 0: the
// rules and refusals are the map data's, the window only keeps the map drawn after them.
#include "base/settings/global_params.h"
#include "map/data/map_freeze.h"
#include "map/data/map_state_history.h"
#include "map/data/submap_model.h"
#include "map/window/map_window.h"

namespace vz {

namespace {

class window_freeze_actions : public map_freeze_actions {
 public:
  explicit window_freeze_actions(Tvodudoduz_graph_form& form) : form_(form) {}
  map_freeze_facts freeze_facts() override {
    tsubmaps_list& list = main_submaps();
    map_freeze_links& links = freeze_links();
    const tsubmap* s = list.selected();
    map_freeze_facts f;
    f.device_list = links.device_list();
    f.modem = f.device_list && links.modem();
    f.submap_selected = s != nullptr;
    f.submap_frozen = s && s->frozen();
    f.manual_build = s && s->manual_build;
    f.map_frozen = list.map_frozen();
    f.update_unavailable = !f.device_list || manual_update_unavailable(list, links);
    f.build_mode_unavailable = !f.device_list || build_mode_unavailable(list, links);
    f.nothing_to_apply = !f.device_list || !map_changed();
    f.zones_frozen = gparams().zones_frozen;
    f.freeze_hint = freeze_hint(list);
    return f;
  }
  void freeze_press() override {
    vz::freeze_press(main_submaps(), freeze_links());
    form_.repaint_requested = true;
  }
  bool short_freeze_press() override {
    const bool taken = vz::short_freeze_press(main_submaps(), freeze_links());
    if (taken) form_.repaint_requested = true;
    return taken;
  }
  // Service zones and robot paths refuse edits while the setting is on.
  bool zones_freeze_press() override {
    if (main_submaps().selected()) return false;
    gparams().zones_frozen = !gparams().zones_frozen;
    save_global_params();
    form_.repaint_requested = true;
    return true;
  }
  void update_press() override {
    manual_update_press(main_submaps(), freeze_links());
    form_.repaint_requested = true;
  }
  void build_mode_press() override {
    vz::build_mode_press(main_submaps(), freeze_links());
    form_.repaint_requested = true;
  }
  // Nothing in the program marks the map changed yet, so there is never anything to send.
  void apply_press() override {}
  void apply_state_changed() override {
    if (freeze_links().device_list()) freeze_links().write_router_params();
  }

 private:
  Tvodudoduz_graph_form& form_;
};

}  // namespace

map_freeze_actions& Tvodudoduz_graph_form::freeze_actions() {
  if (!freeze_actions_) freeze_actions_ = std::make_unique<window_freeze_actions>(*this);
  return *freeze_actions_;
}

}  // namespace vz
