/*
 * Gives the commands their way into the program's windows by filling two hook tables with lambdas
 * and registering callbacks for a menu mark and a check box. The map hooks copy the getters they
 * are given, and the panel and menu hooks start from the main form, so a window is fetched when a
 * hook runs and no window pointer is kept between calls. A missing window turns into an empty
 * optional, a default value or no action. The hooks work on Qt widgets directly, so they have to
 * run on the GUI thread.
 */
#include "automation/window/window_command_hooks.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>
#include <cstdio>

#include "app/panel/parameter_panel.h"
#include "app/shell/control_handover.h"
#include "app/shell/main_menu.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "automation/commands/flash_status.h"
#include "base/settings/global_params.h"
#include "base/util/date_time.h"
#include "diagnostics/imucharts/window/timing_forms.h"
#include "firmware/fw_flash_indicator.h"
#include "map/data/range_matrix.h"
#include "map/engine/view_moves.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "map/view/view_selector.h"
#include "map/window/map_window.h"

namespace vz {

namespace {

// qobject_cast passes a null on and also gives null for an object of another class, so callers
// need to test just one pointer.
Ttr_timings_form* tr_timings_form() { return qobject_cast<Ttr_timings_form*>(window_instance("Ttr_timings_form")); }

// The parameter panel's "Upload via radio" box; null before the panel exists.
QCheckBox* upload_via_radio_check() {
  Tmainform* form = main_form();
  auto* panel = form ? form->findChild<Tvodudoduz_symb_form*>() : nullptr;
  if (!panel) return nullptr;
  // The box is recognised by its caption, so rewording the caption in the panel makes this return
  // null as if there were no panel.
  for (QCheckBox* box : panel->findChildren<QCheckBox*>())
    if (box->text() == "Upload via radio") return box;
  return nullptr;
}

// A check mark of the main menu; nothing before the main window and its menu exist.
void check_menu_item(const char* name, bool on) {
  // setChecked emits toggled but not triggered, so a menu handler connected to triggered does not
  // run from here.
  if (Tmainform* form = main_form())
    if (tmain_menu* menu = form->mainmenu())
      if (QAction* item = menu->item(name)) item->setChecked(on);
}

}  // namespace

void plug_window_command_hooks(command_hooks& h, map_form_getter form_of, map_view_getter view_of) {
  h.range_matrix_clear = [] { main_range_matrix().clear(); };
  h.clear_map_silent = [=] {
    if (Tvodudoduz_graph_form* form = form_of()) form->clear_map(true);
  };
  h.flash_band = [] {
    fw_flash_indicator& f = flash_indicator();
    flash_band_facts facts;
    facts.legacy = gparams().flash_band_legacy;
    facts.shown = f.bands_visible();
    // The percentage counts only in the flashing state; -1 otherwise keeps "no progress" apart
    // from a real 0 percent.
    facts.progress = f.state() == fw_flash_flashing ? f.percent() : -1;
    return facts;
  };
  h.map_view_exists = [=] { return view_of() != nullptr; };
  h.control_with_3d_viewer = [] { return control_with_3d_program(); };
  // Four of the facts come from the device item. The count of control returns comes from the
  // handover and does not depend on the address.
  h.heading_of = [=](int address) -> std::optional<heading_facts> {
    trobot_map_view* view = view_of();
    tdrawitem_ultrasound_beacon_calc* item = view ? view->get_or_create_device_item(address, 0) : nullptr;
    if (!item) return std::nullopt;
    heading_facts f;
    f.state = item->heading_state();
    f.captured = item->imu_reverse;
    f.motion_seen = item->moved;
    f.take_backs = item->control_returns_seen;
    f.control_returns = control_handover().control_returns_count();
    return f;
  };
  // Empty until the view has its selector, although the plane itself is read from the transform;
  // click_view_plane has the same condition, so a plane that can be read can also be clicked.
  h.view_plane = [=]() -> std::optional<int> {
    trobot_map_view* view = view_of();
    if (!view || !view->selector) return std::nullopt;
    return view->transform().view_plane();
  };
  h.click_view_plane = [=] {
    trobot_map_view* view = view_of();
    if (!view || !view->selector) return;
    bool pressed = true;
    view->selector->click(pressed, 0, 0);
  };
  h.press_reset_button = [] {
    Tmainform* form = main_form();
    auto* panel = form ? form->findChild<Tvodudoduz_symb_form*>() : nullptr;
    // The handler runs as a click would run it, whether or not the button is enabled now.
    if (panel && panel->reset_button()) emit panel->reset_button()->clicked(false);
  };
  // Without a map form the counts keep their default values.
  h.map_frames = [=] {
    map_frame_counts c;
    if (Tvodudoduz_graph_form* form = form_of()) c = {form->data_frames_asked(), form->map_paints()};
    return c;
  };
  h.open_tr_timings = [] {
    if (auto* w = tr_timings_form()) w->open_window();
  };
  h.close_tr_timings = [] {
    if (auto* w = tr_timings_form(); w && w->isVisible()) w->close();
  };
  h.last_tr_timing_items = [] {
    tr_timing_items items;
    const Ttr_timings_form* w = tr_timings_form();
    if (!w) return items;
    const double now = now_local_days();
    items.modem = w->last_nia_item();
    items.beacon = w->last_beacon_item();
    // The times are in days, so the difference times 86400 gives seconds: 0.001 day is 86.4 s.
    items.modem_age_s = (now - w->last_nia_time()) * 86400.0;
    items.beacon_age_s = (now - w->last_beacon_time()) * 86400.0;
    return items;
  };
  h.set_flash_band_legacy = [](bool legacy) {
    // The setting is changed through the firmware links, then the menu's mark is made to follow,
    // so the menu agrees with a change that came from a command.
    window_links().firmware->set_flash_band_legacy(legacy);
    check_menu_item("flash_band_legacy_item", legacy);
  };
}

void plug_map_view_command_hooks(map_view_hooks& h, map_form_getter form_of, map_view_getter view_of) {
  // Both are needed: apply moves the view, while the sizes and the clicks go through the form.
  h.ready = [=] { return view_of() != nullptr && form_of() != nullptr; };
  h.panel_client = [=]() -> map_view_size {
    Tvodudoduz_graph_form* form = form_of();
    QWidget* panel = form ? form->map_image()->parentWidget() : nullptr;
    // This is the size of the widget around the map image, not of the image.
    return panel ? map_view_size{panel->width(), panel->height()} : map_view_size{};
  };
  h.image_inside_window = [=]() -> map_view_size {
    Tvodudoduz_graph_form* form = form_of();
    if (!form) return {};
    QWidget* image = form->map_image();
    int w = image->width() - 1, h = image->height() - 1;
    // The image may reach past its window's right or bottom edge, so each side is cut to what is
    // left up to that edge. An image 800 wide at screen x 100 in a window 700 wide at x 50 gives
    // min(799, 50 + 700 - 100) = 650. An image that is its own window is not cut.
    if (QWidget* top = image->window(); top && top != image) {
      const QPoint at = image->mapToGlobal(QPoint(0, 0)), top_at = top->mapToGlobal(QPoint(0, 0));
      w = std::min(w, top_at.x() + top->width() - at.x());
      h = std::min(h, top_at.y() + top->height() - at.y());
    }
    return {w, h};
  };
  h.apply = [=](double scale, double offset_x, double offset_y, bool settle) {
    trobot_map_view* view = view_of();
    if (!view) return;
    // The scale goes in first, so set_view_offset works on a transform that already has it.
    view->transform().set_scale(scale);
    set_view_offset(view->transform(), offset_x, offset_y);
    if (!settle) return;
    // Settling clears the pan and zoom start times and the fit state, so that no earlier move or
    // fit carries on over the scale and offset just set. Without settle only the transform changes
    // and no repaint is asked for here.
    view->pan_start_time = 0, view->zoom_start_time = 0;
    view->fit_active = false, view->fit_state_value = kFitIdle;
    if (Tvodudoduz_graph_form* form = form_of()) form->request_data_repaint();
  };
  h.reset_view = [=] {
    if (trobot_map_view* view = view_of()) view->reset_map_view();
  };
  h.click = [=](int x, int y, bool right) {
    Tvodudoduz_graph_form* form = form_of();
    if (!form) return false;
    // Press and release fall on the same point. Only a left click goes on to map_click, which
    // takes no coordinates and so has to follow the press that carried them.
    form->map_mouse_down(x, y, right ? Qt::RightButton : Qt::LeftButton, Qt::NoModifier);
    form->map_mouse_up(x, y);
    if (!right) form->map_click(Qt::NoModifier);
    return true;
  };
  // Reports the panel's geometry for any word and argument; only "on" and "off" change something
  // before the report is made.
  h.ui_panel = [=](const std::string& word, const std::string& arg) -> std::optional<std::string> {
    Tmainform* main = main_form();
    auto* panel = main ? main->findChild<Tvodudoduz_symb_form*>() : nullptr;
    if (!panel) return std::nullopt;
    QToolButton* dock = nullptr;
    QToolButton* defaults = nullptr;
    // The two buttons are recognised by their tooltips. A reworded tooltip leaves the pointer
    // null, and that row is then reported at y -1.
    for (QToolButton* b : panel->findChildren<QToolButton*>()) {
      if (b->toolTip() == "Dock / undock this panel") dock = b;
      if (b->toolTip() == "Reset all device settings to default state") defaults = b;
    }
    if (arg == "on" || arg == "off") {
      if (word == "uidock" && dock) {
        // setChecked does not emit clicked, so the docking needs its own call after the button's
        // mark is set.
        dock->setChecked(arg == "on");
        panel->dock(arg == "on");
      } else if (word == "uictrl" && panel->ctrl_emulate_button()) {
        panel->ctrl_emulate_button()->setChecked(arg == "on");
      }
      // Pending events are handled here so that the new state has reached the widgets before the
      // rows are arranged, and once more afterwards so that the report measures the resulting
      // positions.
      QCoreApplication::processEvents();
      panel->arrange_lower_button_rows(form_of());
      window_links().devices->set_tx_radio_block_policy(gparams().radio_tx_auto_read, false, "ui " + word);
      QCoreApplication::processEvents();
    }
    // Gives -1 for a widget that is missing, hidden or without a parent.
    auto screen_y = [](const QWidget* w) {
      return w && w->isVisible() && w->parentWidget() ? w->mapToGlobal(QPoint(0, 0)).y() : -1;
    };
    // The lower panel is found as the Dock button's parent, so without that button its height is
    // reported as 0 and its bottom as -1.
    const QWidget* down = dock ? dock->parentWidget() : nullptr;
    const int down_h = down ? down->height() : 0;
    const int down_bottom = down ? down->mapToGlobal(QPoint(0, down->height())).y() : -1;
    char text[256];
    // snprintf cuts a longer report at 255 characters and still ends it with a null, which the
    // string made from it relies on.
    std::snprintf(text, sizeof text,
                  "%s form=%dx%d at %d,%d  down_panel h=%d  row Default y=%d  row Dock y=%d  panel bottom y=%d  "
                  "ctrl=%s",
                  panel->docked() ? "DOCKED" : "FLOATING", panel->width(), panel->height(), panel->x(), panel->y(),
                  down_h, screen_y(defaults), screen_y(dock), down_bottom, panel->ctrl_held() ? "on" : "off");
    return std::string(text);
  };
  h.geometry_report = [=] {
    std::vector<std::string> lines;
    Tvodudoduz_graph_form* form = form_of();
    if (!form) return lines;
    auto at = [](const QWidget* w) {
      const QPoint p = w->mapToGlobal(QPoint(0, 0));
      return "screen(" + std::to_string(p.x()) + "," + std::to_string(p.y()) + ")";
    };
    auto size = [](const QWidget* w) { return std::to_string(w->width()) + "x" + std::to_string(w->height()); };
    auto children = [&](const QWidget* parent, const char* label) {
      int i = 0;
      for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Children that are not widgets, such as layouts, are skipped before the index is raised,
        // so the numbers run without gaps. The vis value is also False for a widget whose parent
        // is hidden.
        if (!w) continue;
        lines.push_back(std::string("  ") + label + "[" + std::to_string(i++) + "] " + w->metaObject()->className() +
                        " \"" + w->objectName().toStdString() + "\" vis=" + (w->isVisible() ? "True" : "False") +
                        " " + at(w) + " " + size(w));
      }
    };
    QWidget* image = form->map_image();
    QWidget* panel = image->parentWidget();
    lines.push_back("map_panel: " + at(panel) + " client " + size(panel));
    lines.push_back("map_image: " + at(image) + " size " + size(image));
    lines.push_back(std::string("graph_form(") + form->metaObject()->className() + "): " + at(form) + " client " +
                    size(form));
    // When the form is itself the top window this part is left out, since the gchild list below
    // already covers the same widgets.
    if (QWidget* top = panel->window(); top && top != form) {
      lines.push_back(std::string("topform(") + top->metaObject()->className() + " " + top->objectName().toStdString() +
                      "): " + at(top) + " client " + size(top));
      children(top, "child");
    }
    children(form, "gchild");
    return lines;
  };
}

// The callbacks capture nothing and look their widgets up when they run, so they can be installed
// before the windows exist. The box's read and write use it without a null test: the first
// callback must have answered true beforehand.
void plug_panel_and_menu_marks() {
  // The boot window's setting shows in the Firmware menu's check mark.
  set_activate_bootloader_mark_hook([](bool on) { check_menu_item("activate_bootloader_item", on); });
  // A forced "Upload via radio" changes the box without its handler, which would save it.
  set_upload_via_radio_box({[] { return upload_via_radio_check() != nullptr; },
                            [] { return upload_via_radio_check()->isChecked(); },
                            [](bool on) {
                              QCheckBox* box = upload_via_radio_check();
                              // The blocker has to exist before setChecked and outlive it; its
                              // destructor then restores the box's earlier signal state.
                              const QSignalBlocker quiet(box);
                              box->setChecked(on);
                            }});
}

}  // namespace vz
