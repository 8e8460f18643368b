// The map window's bar scrollers: the page controls of the submap tabs and the super-map
// tiles painted on the map, and the robot bar in the left panel (the device bar brings its
// own page switch).
#include <QLayout>

#include "app/widgets/page_switch.h"
#include "base/state/build_profile.h"
#include "map/window/map_window.h"

namespace vz {

namespace {

// The submap tabs' page control stands this far above the map's bottom, the super-map's
// just above it.
constexpr int kSubmapsPageAbove = 61;
constexpr int kPageGap = 2;
// The profile's first switch shows the robots panel.
constexpr int kRobotsPanelFeature = 1;

}  // namespace

page_switch& Tvodudoduz_graph_form::submaps_page() {
  if (!submaps_page_) make_page_controls();
  return *submaps_page_;
}

page_switch& Tvodudoduz_graph_form::maps_page() {
  if (!maps_page_) make_page_controls();
  return *maps_page_;
}

void Tvodudoduz_graph_form::make_page_controls() {
  const auto make = [this](const char* name, void (map_rows_source::*page)(int)) {
    auto* control = new page_switch(name, [this, page](int step) {
      (links_.rows->*page)(step);
      repaint_requested = true;
    }, map_image_);
    control->hide();
    return control;
  };
  submaps_page_ = make("submaps_page", &map_rows_source::page_submaps);
  maps_page_ = make("maps_page", &map_rows_source::page_maps);
  place_page_controls();
}

// Under the device bar's page switch, so that the tabs end where the device buttons do;
// without a device bar, at the map's right edge.
void Tvodudoduz_graph_form::place_page_controls() {
  int left = map_image_->width() - page_switch::kWidth - kPageGap;
  if (device_bar_pager_) left = map_image_->mapFrom(this, device_bar_pager_->mapTo(this, QPoint(0, 0))).x();
  const int top = map_image_->height() - kSubmapsPageAbove;
  submaps_page().move(left, top);
  maps_page_->move(left, top - page_switch::kHeight - kPageGap);
}

void Tvodudoduz_graph_form::refresh_page_controls() {
  place_page_controls();
  submaps_page().setVisible(rows_overlay_->submap_page_shown());
  maps_page().setVisible(rows_overlay_->map_page_shown());
}

void Tvodudoduz_graph_form::set_robot_bar(QWidget* bar) {
  bar->setParent(reserved_panel_);
  static_cast<QBoxLayout*>(reserved_panel_->layout())->insertWidget(0, bar, 1);
  bar->setVisible(current_profile().feature(kRobotsPanelFeature));
}

}  // namespace vz
