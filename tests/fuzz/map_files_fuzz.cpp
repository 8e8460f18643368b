// Arbitrary text through the other readers of map project files and through the floor-plan
// file, each from a scratch file:
// - the summary the loading window lists (maps, submaps with members, beacons);
// - the map files editor: the file added, its submaps renumbered from a start, the combined
//   file written; a combined file is one the editor takes again, with the chosen submaps
//   under their new numbers and their members;
// - the map load, view-only or onto a device list of a modem and a few beacons: whatever it
//   takes in keeps the map's bounds; with switch 0x20 the same file's settings are also
//   written back to the devices (the settings switch), and with 0x40 it is loaded again as
//   the reload that follows a map erase, with the loading window's choice applied;
// - a floor's floor-plan file: a picture it names is only ever taken from the floor-plans
//   folder, and what the floor then writes reads back to the same lines.
// Byte 0 picks the reader (its value modulo 4) and the switches; the text follows.
#include <QImage>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/util/data_folders.h"
#include "map/data/floors_model.h"
#include "map/data/limiting_zone_model.h"
#include "map/data/map_project_file.h"
#include "map/data/submap_model.h"
#include "map/engine/map_panel.h"
#include "map/engine/map_view_transform.h"
#include "map/files/load_map_items.h"
#include "map/files/map_load.h"
#include "map/files/maps_combine.h"
#include "map/layers/floor_plan_layer.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/scratch_folder.h"
#include "tests/map/files/fake_map_load.h"

namespace {

std::string scratch(const std::string& name) { return fuzzsupport::scratch_folder() + name; }

// ---- the summary ----

void summary(bool with_members, const std::string& path) {
  vz::tload_map_items items;
  vz::read_map_summary(path, items, with_members);
  std::set<int> numbers;
  for (const auto& s : items.submaps) {
    check(numbers.insert(s.number).second && s.number <= 254);
    check(s.map_id >= -1 && s.map_id <= 255);
    if (!with_members) check((s.members == std::array<uint8_t, 4>{}));
  }
  for (const auto& b : items.beacons) check(b.address >= 1 && b.address <= 254);
}

// ---- the map files editor ----

void combine(uint8_t start, bool copy_roviks, const std::string& path) {
  vz::tmap_edit_file_items items;
  std::string error;
  if (!items.add_file(path, &error)) {
    check(!error.empty() && items.files.empty());
    return;
  }
  items.renumber_submaps(0, start);
  std::string text;
  if (!items.combined_text(copy_roviks, text, &error)) {
    check(!error.empty());
    return;
  }
  // What the editor chose: each submap's new number and its members.
  std::map<int, std::array<uint8_t, 4>> chosen;
  for (const auto& r : items.submap_rows) {
    const auto& s = items.files[r.file].submaps[r.entry];
    if (s.selected) chosen[s.new_number] = s.members;
  }
  const std::string combined = scratch("combined.ini");
  fuzzsupport::write_file(combined, text);
  vz::tmap_edit_file_items again;
  if (!again.add_file(combined, &error)) {
    std::fprintf(stderr, "combined refused: %s\n%s\n", error.c_str(), text.c_str());
    check(false);
  }
  std::map<int, std::array<uint8_t, 4>> taken;
  for (const auto& s : again.files[0].submaps) taken[s.old_number] = s.members;
  check(taken == chosen);
}

// ---- the map load ----

void check_map() {
  vz::tsubmaps_list& list = vz::main_submaps();
  for (int32_t i = 0; i < list.count(); ++i) {
    const vz::tsubmap& s = *list.at(i);
    check(s.members().size() <= 4 && s.service_area.size() <= 8 && s.nearby().size() <= 7);
    check(std::isfinite(s.settings.x_shift) && std::isfinite(s.settings.y_shift) && std::isfinite(s.settings.zone_top));
  }
  for (int32_t i = 0; i < vz::zones_list().count(); ++i)
    check(vz::zones_list().zone_at(i)->polygon.size() <= vz::kMaxZonePoints);
}

void load(uint8_t flags, const std::string& path) {
  testsupport::fake_load_devices devices;
  devices.units[0].type = 48;  // a modem on the port
  for (uint8_t a : {1, 2, 3, 7}) devices.units[a] = {};
  devices.units[3].asleep = flags & 0x10;
  testsupport::fake_links links;
  testsupport::fake_wizard wizard;
  vz::tmap_load& l = vz::map_load();
  l.set_devices(&devices);
  l.set_links(&links);
  l.set_wizard(&wizard);
  l.load_map_and_upload(path, flags & 0x04, flags & 0x08, false);
  l.retry_pending_beacons();
  l.close_pending_load();
  if (flags & 0x20) l.restore_settings_from_map(path);
  if (flags & 0x40) {
    l.arm_reload(path, flags & 0x04);
    l.reload_erase_done();
    check(l.perform_requested_reload(false));
    l.retry_pending_beacons();
    l.close_pending_load();
  }
  check(!l.running());
  check_map();
  l.set_devices(nullptr);
  l.set_links(nullptr);
  l.set_wizard(nullptr);
}

// ---- the floor-plan file ----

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
  std::unique_ptr<vz::tdrawitem_raster_layer> make_layer(QImage picture, int version) override {
    return std::make_unique<vz::tdrawitem_raster_layer>(nullptr, view, &map_panel, links, std::move(picture), version,
                                                        0xFFFFFF);
  }
  std::array<double, 4> view_key() override { return {50, 0, 0, 0}; }
  void redraw() override {}
  void report(const std::string&) override {}
  void deselect_submap() override {}
};

std::string plan_lines(vz::tfloor& floor) {
  vz::map_file_lines out;
  floor.plan().write_lines(out, floor.name());
  return out.text();
}

void floor_plan(uint8_t flags, const std::string& path) {
  static floors_host* host = [] {
    auto* h = new floors_host;
    h->view.set_scale(50);
    return h;
  }();
  vz::tfloors floors;
  floors.set_host(host);
  vz::tfloor& floor = *floors.floor(1 + (flags >> 4) % vz::kFloorCount);
  const std::string error = floor.load_floorplan_file(path);
  if (!error.empty() || !floor.plan().loaded()) return;
  // A picture is only ever taken from the floor-plans folder.
  const std::filesystem::path picture = std::filesystem::weakly_canonical(floor.plan().file());
  const std::filesystem::path folder =
      std::filesystem::weakly_canonical(std::filesystem::path(vz::floorplans_folder()).parent_path());
  check(picture.parent_path() == folder);
  const std::string written = plan_lines(floor);
  check(floor.save_floorplan_file());
  vz::tfloors again;
  again.set_host(host);
  vz::tfloor& same = *again.floor(floor.id());
  check(same.load_floorplan_file(floor.last_file_path()).empty() && plan_lines(same) == written);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const std::string home = fuzzsupport::scratch_folder() + "home";
  setenv("VODUDODUZ_HOME", home.c_str(), 1);
  // A picture in the floor-plans folder that the floor-plan files name.
  std::filesystem::create_directories(vz::floorplans_folder());
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(0xFF336699);
  picture.save(QString::fromStdString(vz::floorplans_folder() + "plan.png"), "PNG");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const std::string path = scratch((flags % 4) == 3 ? "Floor_plan.dsf" : "map.ini");
  fuzzsupport::write_file(path, data + 1, size - 1);
  switch (flags % 4) {
    case 0: summary(flags & 0x04, path); break;
    case 1: combine(uint8_t(flags >> 2), flags & 0x80, path); break;
    case 2: load(flags, path); break;
    case 3: floor_plan(flags, path); break;
  }
  return 0;
}
