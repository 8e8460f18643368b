// The small windows beside the map, made once with the map window: the robot popup, the
// obstacles window (the map view's obstacle set shows its selection), the button 1 action,
// the forced beacon search and the hard hand-over grid; and the automatic beacon detection.

#include <memory>

#include <QCoreApplication>

#include "base/timers/action_timers.h"

#include "app/shell/main_window.h"
#include "app/shell/main_window_links.h"
#include "devices/records/robots_list.h"
#include "map/editors/map_editors.h"
#include "map/view/map_view.h"
#include "map/window/map_side_windows.h"
#include "map/links/map_side_devices_on_device_list.h"
#include "map/window/map_window.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

struct side_windows {
  map_side_devices_on_device_list devices{&robots_list, &map_window_form};
  list_beacons_autodetect autodetect{&robots_list};
  std::unique_ptr<Trobot_shortinf_form> robot_popup;
  std::unique_ptr<Tobstacles_form> obstacles;
  std::unique_ptr<Trovik_buttons_form> rovik_buttons;
  std::unique_ptr<Tpreliminary_search_beacons_form> beacon_search;
  std::unique_ptr<Trovik_hard_handover_form> hard_handover;
};

side_windows& windows() {
  static side_windows w;
  return w;
}

constexpr int32_t kAutodetectTimer = 3;
constexpr int32_t kAutodetectSubscriber = 13;
void beacons_autodetect_tick() { windows().autodetect.tick(); }

}  // namespace

bool beacons_autodetect_status_text(std::string& text) { return windows().autodetect.status_text(text); }

Trovik_hard_handover_form* hard_handover_window() { return windows().hard_handover.get(); }

Tpreliminary_search_beacons_form* beacon_search_window() { return windows().beacon_search.get(); }

namespace {

// The windows are top-level widgets held by a static: they go while the application still
// exists (first thing in its end, after the main window), since a static's own end comes
// after the application took the window system with it, and a window destroyed then crashes
// the program on its way out.
void destroy_map_side_windows() {
  side_windows& w = windows();
  if (editor_links().obstacles == w.obstacles.get()) editor_links().obstacles = map_editor_links{}.obstacles;
  w.robot_popup.reset();
  w.obstacles.reset();
  w.rovik_buttons.reset();
  w.beacon_search.reset();
  w.hard_handover.reset();
}

}  // namespace

void make_map_side_windows() {
  side_windows& w = windows();
  if (w.obstacles) return;
  qAddPostRoutine(&destroy_map_side_windows);
  w.robot_popup = std::make_unique<Trobot_shortinf_form>(w.devices);
  w.obstacles = std::make_unique<Tobstacles_form>();
  w.rovik_buttons = std::make_unique<Trovik_buttons_form>(w.devices);
  w.beacon_search = std::make_unique<Tpreliminary_search_beacons_form>(w.devices);
  w.hard_handover = std::make_unique<Trovik_hard_handover_form>();
  editor_links().obstacles = w.obstacles.get();
  // The menu items that open them; each is placed from the main window's corner.
  const auto main_corner = [] {
    Tmainform* main = main_form();
    return main ? main->frameGeometry().topLeft() : QPoint(0, 0);
  };
  window_links().open_window["menu_obstacles_item"] = [main_corner] { windows().obstacles->open(main_corner()); };
  window_links().open_window["preliminary_search_beacons_item"] = [main_corner] {
    windows().beacon_search->open(main_corner());
  };
  window_links().open_window["rovik_buttons_item"] = [] {
    windows().rovik_buttons->show();
    windows().rovik_buttons->raise();
  };
  action_timers().subscribe(kAutodetectTimer, &beacons_autodetect_tick, kAutodetectSubscriber, "Beacons autodetect");
}

Trobot_shortinf_form* map_robot_short_info() { return windows().robot_popup.get(); }

void bind_map_side_windows(trobot_map_view& view, Tvodudoduz_graph_form& /*form*/) {
  side_windows& w = windows();
  if (w.obstacles && view.editors) w.obstacles->set_obstacles(view.editors->obstacles.get());
}

}  // namespace vz
