// The map view commands: fitmap (and its twin center), zonefit, mapzoom and select. None is
// held back by the identity gate: they only change what the map window shows.
#include "automation/commands/map_view_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_devices.h"
#include "automation/commands/command_families.h"
#include "automation/commands/map_command_support.h"
#include "devices/records/device_record.h"
#include "live/curves/track_curves.h"
#include "devices/records/robots_list.h"
#include "map/data/submap_model.h"
#include "tessaro.h"

namespace vz {

namespace {

// The view commands reach the map window through a set of hooks that may be unset, so the handlers
// test them before use. fitmap gathers device positions, submap members and service-area corners
// in map coordinates, lets fit_cluster work out centre and scale, and passes the result through
// centre_offset to the apply hook. mapzoom takes its scale from the command line and goes through
// set_view. select works on the device list instead, and reads the selection back before it
// reports success.
constexpr size_t kMaxFitPoints = 300;
constexpr double kClusterMetres = 25;

void answer(const std::string& text) { write_command_result(text); }

// The order of the tests matters: the ready hook is checked for being set before it is called. The
// apply hook is only checked for being present.
bool view_ready() {
  const map_view_hooks& h = map_view_command_hooks();
  return h.ready && h.ready() && h.apply;
}

// Takes its own copy, so sorting leaves the caller's list in order. For an even count it returns
// the upper middle value: 1, 2, 3, 10 gives 3. The list must not be empty; fit_cluster returns
// earlier in that case.
double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Drops unplaced positions and those more than 1000 m out on either axis. Once 300 points are
// held, later ones are ignored, so the order of collection decides who gets in: devices, then each
// submap's members and service area.
void take_point(std::vector<map_point_2d>& points, double x, double y) {
  if (points.size() >= kMaxFitPoints) return;
  if (position_unplaced(x, y) || std::fabs(x) > 1000 || std::fabs(y) > 1000) return;
  points.push_back({x, y});
}

void cmd_fitmap(const std::string&) {
  try {
    trobots_list* list = robots_list();
    if (!list || !view_ready()) {
      answer("ERROR fitmap: vodudoduz not ready");
      return;
    }
    std::vector<map_point_2d> points;
    list->for_each_device([&](trobot_vodudoduz_parameters& d) {
      double x = 0, y = 0;
      if (d.type_code != 0 && device_position(d, x, y)) take_point(points, x, y);
    });
    tsubmaps_list& submaps = main_submaps();
    for (int i = 0; i < submaps.count(); ++i) {
      tsubmap& s = *submaps.at(i);
      for (const tsubmap_member& m : s.members()) {
        // Member and service-area points are stored in the submap's own frame and must be
        // converted, otherwise points of different submaps could not share one box.
        const tvector_3d g = submap_to_map(s, m.position.x, m.position.y);
        take_point(points, g.x, g.y);
      }
      for (const tvector_3d& p : s.service_area) {
        const tvector_3d g = submap_to_map(s, p.x, p.y);
        take_point(points, g.x, g.y);
      }
    }
    const map_view_hooks& h = map_view_command_hooks();
    const map_view_size panel = h.panel_client ? h.panel_client() : map_view_size{};
    const fit_frame f = fit_cluster(points, panel.width, panel.height);
    if (!f.ok) {
      answer("ERROR fitmap: " + f.error);
      return;
    }
    double ox = 0, oy = 0;
    centre_offset(f.scale, f.cx, f.cy, panel.width, panel.height, ox, oy);
    h.apply(f.scale, ox, oy, false);
    answer("OK fitmap: " + std::to_string(f.kept) + " devices, span " + fixed_text(f.span_x, 2) + " x " +
           fixed_text(f.span_y, 2) + " m, centre (" + fixed_text(f.cx, 2) + "," + fixed_text(f.cy, 2) + "), " +
           fixed_text(f.scale, 1) + " px/m, panel " + std::to_string(panel.width) + "x" +
           std::to_string(panel.height) + " px");
  } catch (const std::exception& e) {
    answer(std::string("EXCEPTION fitmap: ") + e.what());
  }
}

void cmd_zonefit(const std::string&) {
  std::string text;
  // The condition is evaluated before either branch, so the text is already filled in when it is
  // joined to the answer, as a result or as a reason.
  answer(frame_service_zone(text) ? "OK zonefit: " + text : "ERROR zonefit: " + text);
}

void cmd_mapzoom(const std::string& raw) {
  try {
    const command_rest line = split_at_first_blank(raw);
    if (!line.has_blank || line.rest.empty()) {
      answer("ERROR mapzoom: usage: mapzoom <ppm> [<cx> <cy>]");
      return;
    }
    std::vector<std::string> words;
    // Collects up to three words and skips empty ones, so doubled blanks do no harm: "20  5 6"
    // gives 20, 5 and 6. Anything after the third word is ignored.
    for (command_rest r = split_at_first_blank(line.rest); words.size() < 3; r = split_at_first_blank(r.rest)) {
      if (!r.word.empty()) words.push_back(r.word);
      if (!r.has_blank) break;
    }
    const std::string first = words.empty() ? std::string() : words[0];
    double ppm = decimal_number(first).value_or(-1);
    if (ppm <= 0) {
      answer("ERROR mapzoom: bad ppm \"" + first + "\"");
      return;
    }
    double cx = 0, cy = 0;
    // A centre counts only when both coordinates are given; "mapzoom 40 5" ignores the 5 and uses
    // the mean of the devices. A coordinate that cannot be read becomes 0.
    if (words.size() == 3) {
      cx = decimal_number(words[1]).value_or(0);
      cy = decimal_number(words[2]).value_or(0);
    } else if (trobots_list* list = robots_list()) {
      // Averages the placed devices with live positions: (1,2) and (3,6) give (2,4). With none the
      // centre stays at (0,0), and the n > 0 test prevents a division by zero.
      int n = 0;
      for (int i = 1; i < trobots_list::kDeviceCount; ++i) {
        trobot_vodudoduz_parameters* d = list->device_record(i);
        double x = 0, y = 0;
        if (!d || d->type_code == 0 || !device_position(*d, x, y)) continue;
        if (position_unplaced(x, y) || !position_live(x, y)) continue;
        cx += x, cy += y, ++n;
      }
      if (n > 0) cx /= n, cy /= n;
    }
    if (!view_ready()) {
      answer("ERROR mapzoom: vodudoduz not ready");
      return;
    }
    // The limits are applied before both the view and the answer, so a request for 20000 is
    // carried out and reported as 12800.
    ppm = std::clamp(ppm, 1.0, 12800.0);
    set_view(ppm, cx, cy);
    answer("OK mapzoom: " + fixed_text(ppm, 1) + " px/m centred (" + fixed_text(cx, 2) + "," + fixed_text(cy, 2) +
           ")");
  } catch (const std::exception& e) {
    answer(std::string("EXCEPTION mapzoom: ") + e.what());
  }
}

void cmd_mapclick(const std::string& raw) {
  try {
    const map_view_hooks& h = map_view_command_hooks();
    if (!view_ready() || !h.click) {
      answer("ERROR mapclick: no map form");
      return;
    }
    // The command word stays in the list as words[0], so two coordinates mean at least three words
    // and "right" is looked for in words[3].
    const std::vector<std::string> words = split_single_blanks(trim_command_text(raw));
    if (words.size() < 3) {
      answer("ERROR mapclick: usage: mapclick <x> <y> [right]");
      return;
    }
    // The helper's -1 for unreadable text falls under the same test as negative input, while 0
    // remains a valid coordinate.
    const int x = whole_number_or_minus_one(words[1]), y = whole_number_or_minus_one(words[2]);
    if (x < 0 || y < 0) {
      answer("ERROR mapclick: bad x/y");
      return;
    }
    const bool right = words.size() > 3 && lower_ascii(words[3]) == "right";
    h.click(x, y, right);
    // The pick state is read only after the click, so the answer shows the state the click left
    // behind.
    const track_curve_pick pick = track_curve_pick_state();
    char text[256];
    // The casts make each argument match its format specifier, which a variadic call does not do
    // by itself. The size limit cuts off a text that would not fit.
    std::snprintf(text, sizeof text, "OK mapclick %d %d: player_active=%s playing=%s addr=%d t_ms=%lld frames=%d fixes=%d",
                  x, y, true_false(pick.active), true_false(pick.playing), int(pick.device),
                  static_cast<long long>(pick.time), int(track_curve_fix_count(pick.device, 0)),
                  int(track_curve_fix_count(pick.device, 1)));
    answer(text);
  } catch (const std::exception& e) {
    answer(std::string("ERROR mapclick: exception ") + e.what());
  }
}

// Lines gathered before an exception are kept, and the exception text is added after them.
void cmd_viewdiag(const std::string&) {
  std::vector<std::string> lines{"OK viewdiag:"};
  try {
    const map_view_hooks& h = map_view_command_hooks();
    if (h.geometry_report)
      for (std::string& l : h.geometry_report()) lines.push_back(std::move(l));
  } catch (const std::exception& e) {
    lines.push_back(std::string("exception: ") + e.what());
  }
  write_command_result_lines(lines);
}

// Serves both uidock and uictrl: the lower-cased command word is handed to the hook, which can
// tell them apart. An unset hook and an empty result give the same error.
void cmd_ui(const std::string& raw) {
  try {
    const map_view_hooks& h = map_view_command_hooks();
    const command_rest line = split_at_first_blank(lower_ascii(trim_command_text(raw)));
    const std::string arg = split_at_first_blank(line.rest).word;
    const std::optional<std::string> text = h.ui_panel ? h.ui_panel(line.word, arg) : std::nullopt;
    if (!text) {
      answer("ERROR ui: no right panel");
      return;
    }
    answer("OK " + line.word + " " + arg + ": " + *text);
  } catch (const std::exception& e) {
    answer(std::string("ERROR ui: exception ") + e.what());
  }
}

void cmd_select(const std::string& raw) {
  // Seven characters are skipped, "select" and one blank, so "select 12" leaves "12". The length
  // test keeps a bare "select" from reading past its end.
  const std::string arg = lower_ascii(trim_command_text(raw.size() > 7 ? raw.substr(7) : std::string()));
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* device = nullptr;
  if (list) {
    if (arg == "modem") {
      device = list->device0();
    } else if (arg == "rhu") {
      for (const auto& u : list->units())
        if (dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(u.get())) {
          device = u.get();
          break;
        }
    } else if (const std::optional<int32_t> a = radio_address_of(arg)) {
      device = list->awake_device_by_address(*a);
    }
  }
  if (!device) {
    answer("ERROR select: no such device \"" + arg + "\" (modem | rhu | address)");
    return;
  }
  if (!device->button) {
    answer("ERROR select: the device has no button");
    return;
  }
  // Success is judged by asking the list which device is selected now, not by the call having
  // returned.
  device->select(true);
  trobot_vodudoduz_parameters* now = list->selected_device();
  if (now == device) {
    answer("OK select: " + name_of(*device) + " is selected");
    return;
  }
  answer("NOT applied select: the selection is " + (now ? name_of(*now) : std::string("nothing")));
}

}  // namespace

fit_frame fit_cluster(const std::vector<map_point_2d>& points, int panel_w, int panel_h) {
  fit_frame f;
  if (points.empty()) {
    f.error = "nothing placed to fit";
    return f;
  }
  std::vector<double> xs, ys;
  for (const map_point_2d& p : points) xs.push_back(p.x), ys.push_back(p.y);
  const double mx = median_of(xs), my = median_of(ys);
  double min_x = 1e300, min_y = 1e300, max_x = -1e300, max_y = -1e300;
  for (const map_point_2d& p : points) {
    if (std::fabs(p.x - mx) > kClusterMetres || std::fabs(p.y - my) > kClusterMetres) continue;
    min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
    ++f.kept;
  }
  // This can happen with points present, because the two medians may come from different points:
  // (0,100) and (100,0) give the medians (100,100), and each point is too far off on one axis.
  if (f.kept == 0) {
    f.error = "cluster filter kept nothing";
    return f;
  }
  f.cx = (min_x + max_x) / 2, f.cy = (min_y + max_y) / 2;
  // The lower limit of 0.5 m keeps the divisions below from dividing by zero when there is a
  // single point or all points share a coordinate.
  f.span_x = std::max(max_x - min_x, 0.5), f.span_y = std::max(max_y - min_y, 0.5);
  if (panel_w < 50 || panel_h < 50) {
    f.error = "map panel too small";
    return f;
  }
  // The tighter axis decides. A 1140 x 790 panel and a 10 x 5 m box give 1000/10 = 100 and 600/5 =
  // 120, so the scale is 100. On a panel narrower than 140 the quotient is negative and the clamp
  // raises it to 1.
  f.scale = std::clamp(std::min((panel_w - 140) / f.span_x, (panel_h - 190) / f.span_y), 1.0, 400.0);
  f.ok = true;
  return f;
}

void add_map_view_commands(command_dispatcher& d) {
  d.set_handler("fitmap", cmd_fitmap);
  d.set_handler("center", cmd_fitmap);
  d.set_handler("zonefit", cmd_zonefit);
  d.set_handler("mapzoom", cmd_mapzoom);
  d.set_handler("select", cmd_select);
  d.set_handler("mapclick", cmd_mapclick);
  d.set_handler("viewdiag", cmd_viewdiag);
  d.set_handler("uidock", cmd_ui);
  d.set_handler("uictrl", cmd_ui);
}

}  // namespace vz
