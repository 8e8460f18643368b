// A floors list whose floor plans get real picture layers on an 800 × 600 panel, and small
// pictures written into the floor-plans folder.
#pragma once

#include <QImage>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/util/data_folders.h"
#include "map/data/floors_model.h"
#include "map/engine/map_panel.h"
#include "map/engine/map_view_transform.h"
#include "map/layers/floor_plan_layer.h"
#include "support/qt_gui_app.h"

namespace testsupport {

// Stands in for the map view in the floors tests: it builds real layers on its own view, panel and
// links, and records calls to redraw(), report() and deselect_submap() instead of acting on them.
// Layers are given references to its members, so the host must outlive them.
struct floors_host : vz::floor_plan_host {
  struct panel : vz::map_panel {
    int client_width() const override { return 800; }
    int client_height() const override { return 600; }
    bool progress_tree_visible() const override { return false; }
    int progress_tree_left() const override { return 0; }
    int progress_tree_width() const override { return 0; }
  } map_panel;
  vz::taffine_transform_screen view;
  vz::floor_plan_links_stand_in links;
  std::vector<std::string> reports;
  int redraws = 0, deselects = 0;

  floors_host() {
    qt_gui_app();
    view.set_scale(50);
  }
  std::unique_ptr<vz::tdrawitem_raster_layer> make_layer(QImage picture, int version) override {
    return std::make_unique<vz::tdrawitem_raster_layer>(nullptr, view, &map_panel, links, std::move(picture), version,
                                                        0xFFFFFF);
  }
  // Read from view on each call, so a changed scale or offset gives another key; the last value
  // stays 0.
  std::array<double, 4> view_key() override { return {view.scale(), view.offset().x, view.offset().y, 0}; }
  void redraw() override { ++redraws; }
  void report(const std::string& text) override { reports.push_back(text); }
  void deselect_submap() override { ++deselects; }
};

// A w × h picture in the floor-plans folder; answers its path.
inline std::string floor_picture(const std::string& name, int w = 40, int h = 20) {
  QImage p(w, h, QImage::Format_RGB32);
  p.fill(0xFF336699);
  // The name is appended directly, so the folder's path has to end with a separator.
  const std::string path = vz::floorplans_folder() + name;
  // save() creates no folders, and a test's clean-up may have removed this one.
  std::filesystem::create_directories(vz::floorplans_folder());
  p.save(QString::fromStdString(path), "PNG");
  return path;
}

}  // namespace testsupport
