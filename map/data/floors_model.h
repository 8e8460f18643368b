// The building's sixteen floors: each a band of heights (whole millimetres) with a
// visibility switch, and each able to carry a floor plan, a picture laid under the map with
// its own shift and scale. The map shows what lies on visible floors (all of it while the
// show-all switch is on). The floors' table lives in the main modem too: a change is
// written two seconds later, and the modem's answer to a read replaces the program's copy.
// Each floor keeps its floor plan in "Floor<id>_last.dsf" in the floor-plans folder; map
// project files hold the "floors" and "floorplan" sections. GUI thread only.
#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/device_helpers/shared_objects.h"
#include "base/state/stand_ins.h"
#include "map/data/map_file_lines.h"
#include "map/data/map_project_file.h"
#include "tessaro.h"

namespace vz {

class tlstring_inifile;
class tdrawitem_raster_layer;
class tfloors;

constexpr int kFloorCount = 16;
constexpr int32_t kFloorHeightMm = 3500;
constexpr int kFloorPlanVersion = 2;  // a floor plan placed by this program

// What the floor plans need of the map: a picture layer on the map view, where the view
// stands (a moved or zoomed view places the top floor plan again), a redraw, the operator's message
// about a picture that cannot be used, and the end of the submap selection.
class floor_plan_host {
 public:
  virtual ~floor_plan_host() = default;
  // A layer for a decoded picture; none without a map view.
  virtual std::unique_ptr<tdrawitem_raster_layer> make_layer(QImage picture, int version) = 0;
  // The view's scale, offset x and y and plane.
  virtual std::array<double, 4> view_key() = 0;
  virtual void redraw() = 0;
  virtual void report(const std::string& text) = 0;
  virtual void deselect_submap() = 0;
};

class floor_plan_host_stand_in : public floor_plan_host, public stand_in {
 public:
  floor_plan_host_stand_in() : stand_in("floors -> map view (floor-plan layers)") {}
  std::unique_ptr<tdrawitem_raster_layer> make_layer(QImage, int) override;
  std::array<double, 4> view_key() override { return {}; }
  void redraw() override {}
  void report(const std::string&) override {}
  void deselect_submap() override {}
};

// What the floors' table exchange needs of the unit on the main port.
class floors_modem {
 public:
  virtual ~floors_modem() = default;
  virtual bool main_is_modem() = 0;
  // The main unit's identity (short CPU-id text); a new one asks for a read.
  virtual std::string main_identity() = 0;
  // Start the write or the read on the main unit's request; false when nothing was started
  // (no modem there, or its request still waits in the queue).
  virtual bool start_write(const floors& record) = 0;
  virtual bool start_read() = 0;
};

class floors_modem_stand_in : public floors_modem, public stand_in {
 public:
  floors_modem_stand_in() : stand_in("floors -> main modem (floors table)") {}
  bool main_is_modem() override { return false; }
  std::string main_identity() override { return {}; }
  bool start_write(const floors&) override { return false; }
  bool start_read() override { return false; }
};

class tfloor;

// A floor's floor plan: the picture layer (none without a picture), the picture's file,
// the selection and glue flags, a .dsf file waiting to be loaded, and the placement version.
class tfloorplan_item {
 public:
  explicit tfloorplan_item(tfloor& floor);
  ~tfloorplan_item();

  tfloor& floor() const { return floor_; }
  tdrawitem_raster_layer* layer() const { return layer_.get(); }
  const std::string& file() const { return file_; }
  bool loaded() const { return layer_ != nullptr; }

  // The picture of a file: a name that does not exist is looked up in the floor-plans
  // folder; a missing or unusable file leaves the item without a picture. True when loaded.
  bool load_image(const std::string& path);
  void free_image();
  void set_current_version() { version = kFloorPlanVersion; }
  void set_selected(bool on);

  // The floor-plan lines: nothing without a picture.
  void write_lines(map_file_lines& out, const std::string& prefix) const;

  bool selected = false;
  bool glued = false;
  std::string pending_file;
  int version = kFloorPlanVersion;

 private:
  tfloor& floor_;
  std::unique_ptr<tdrawitem_raster_layer> layer_;
  std::string file_;
};

class tfloor {
 public:
  tfloor(tfloors& owner, int32_t id);

  tfloors& owner() const { return owner_; }
  int32_t id() const { return id_; }
  // "Floor3_": the prefix of the floor's keys in files.
  std::string name() const;
  bool visible() const { return visible_; }
  int32_t height() const { return height_; }
  int32_t base_level() const { return base_level_; }
  tfloorplan_item& plan() { return *plan_; }
  const tfloorplan_item& plan() const { return *plan_; }

  void set_visible(bool on);
  void set_height(int32_t mm);
  void set_base_level(int32_t mm);
  // The floor's band [base, base + height] in millimetres holds z / meets [z, z + h].
  bool holds(int64_t z) const;
  bool meets(int64_t z, int64_t h) const;
  // The check box: a click toggles visibility, except on the selected floor, which it
  // deselects; a double click selects the floor (0.6 s after its last deselecting click)
  // or deselects the selected one, and shows it. now is day-based.
  void check_click(double now);
  void check_dblclick(double now);
  // "Floor height: 3.500 meters  (0.000..3.500)"
  std::string hint() const;

  // Floor<id>_last.dsf rewritten with the floor plan's lines; false when it cannot be written.
  bool save_floorplan_file() const;
  // A dated copy in the floor's own folder under the floor-plans folder; the description
  // must be a plain name. Answers the path, empty when refused or not written.
  std::string save_floorplan_as(const std::string& description) const;
  // A picture the operator picked, anywhere, as the floor plan: copied into the floor-plans
  // folder first (files name their pictures there only), placed anew, unglued. False, with
  // the reason reported, when it cannot be copied or used.
  bool load_floorplan_picture(const std::string& path);
  // A .dsf file's floor plan into this floor; an error text when its lines are malformed.
  std::string load_floorplan_file(const std::string& path);
  std::string last_file_path() const;

  double last_click = 0;

 private:
  tfloors& owner_;
  int32_t id_;
  bool visible_ = true;
  int32_t height_ = kFloorHeightMm;
  int32_t base_level_;
  std::unique_ptr<tfloorplan_item> plan_;
};

class tfloors {
 public:
  // now: the day-based clock of the modem schedule (tests pass a fake one).
  explicit tfloors(days_clock now = {});
  ~tfloors();

  void set_host(floor_plan_host* host);
  void set_modem(floors_modem* modem);
  floor_plan_host& host() const { return *host_; }

  int count() const { return int(floors_.size()); }
  tfloor* floor(int32_t id);  // 1..16, none otherwise
  tfloor& at(int index) { return *floors_[size_t(index)]; }

  // ---- visibility ----
  bool show_all() const { return show_all_; }
  void set_show_all(bool on);
  void set_all_visible(bool on);
  bool z_visible(int64_t z_mm) const;
  bool z_range_visible(int64_t z_mm, int64_t h_mm) const;

  // ---- selection ----
  tfloor* selected_floor() const { return selected_; }
  void select_floor(tfloor* f);
  void set_floorplans_selected(bool on);
  tfloor* popup_floor() const { return popup_; }
  void set_popup_floor(tfloor* f) { popup_ = f; }

  // ---- floor plans ----
  // The visible floor with the highest base level whose plan has a picture; a change of it
  // places its layer on the view again.
  tfloorplan_item* top_floorplan();
  bool has_floorplan() { return top_floorplan() != nullptr; }
  bool any_floorplan() const;
  // The selected floor's plan, else the one visible floor plan with a picture.
  tfloorplan_item* current_floorplan();
  bool current_floorplan_loaded() { return current_floorplan() && current_floorplan()->loaded(); }
  tfloorplan_item* single_visible_floorplan();
  void request_floorplan_rescale() { rescale_requested_ = true; }
  void rerender_floorplans();

  // ---- files ----
  // Every floor's Floor<id>_last.dsf waits to be loaded at the next pending tick.
  void schedule_last_files();
  // The timer's tick: pending files are loaded once, as soon as the map view is there.
  void load_pending_files();
  bool files_pending() const { return pending_; }
  void save_floorplan_files();
  // A map erase: every picture freed and every floor's file rewritten.
  void remove_floorplans();
  // The program's close: pictures freed, nothing written.
  void free_floorplans();

  // ---- map project file ----
  void write_section(map_file_lines& out) const;
  // The "floors" section; an error text refuses it whole (nothing applied).
  std::string read_section(const tlstring_inifile& ini);
  void write_floorplan_section(map_file_lines& out) const;
  std::string read_floorplan_section(const tlstring_inifile& ini);
  std::vector<map_floorplan_link> floorplan_links() const;
  // A floor plan a position log names: its picture (kept inside the floor-plans folder)
  // placed by the log's values; nothing for a floor that does not exist.
  void place_logged_floorplan(int32_t id, const std::string& file, double shift_x, double shift_y, double scale);

  // ---- the modem's copy ----
  void floors_changed();
  floors pack() const;
  // The modem's table: the show-all switch and the floors it holds (its first byte counts
  // them); applied without scheduling a write back.
  void apply(const floors& record);
  void write_to_modem();
  void read_from_modem();
  void write_confirm(bool ok);
  void read_confirm(bool ok, const floors& record);
  // The 100 ms polling: a due write, then a requested read; a new main modem is read.
  void poll_modem();
  const tdata_state& schedule() const { return schedule_; }
  bool loading() const { return loading_; }

  // ---- the map window's timers ----
  // 100 ms: the top floor plan follows a moved view or a rescale request.
  void tick_100ms();
  // 500 ms: the top floor plan turns sharp a second after its last change (mono seconds).
  void tick_500ms(double mono_now);

 private:
  friend class tfloor;
  friend class tfloorplan_item;
  std::vector<std::unique_ptr<tfloor>> floors_;
  floor_plan_host* host_;
  floors_modem* modem_;
  tdata_state schedule_;
  bool loading_ = true;
  bool show_all_ = false;
  bool pending_ = false;
  bool rescale_requested_ = false;
  std::array<double, 4> view_key_{};
  tfloorplan_item* top_ = nullptr;
  tfloor* selected_ = nullptr;
  tfloor* popup_ = nullptr;
  std::string modem_identity_;
};

// The picture's path inside the floor-plans folder, copied there when it lies elsewhere; a
// different file of that name already there is kept and the copy takes a numbered name.
// Empty, with the reason, when the copy cannot be made.
std::string floorplan_picture_in_folder(const std::string& path, std::string& error);

// The program's floors, created with sixteen floors on first use.
tfloors& floors_list();

// The floors as the map project file reads and writes them.
class floors_file_link : public map_file_floors {
 public:
  explicit floors_file_link(tfloors& list) : floors_(list) {}
  void write_floors(map_file_lines& out) override { floors_.write_section(out); }
  std::string read_floors(const tlstring_inifile& ini) override { return floors_.read_section(ini); }
  bool any_floorplan() override { return floors_.any_floorplan(); }
  void write_floorplans(map_file_lines& out) override { floors_.write_floorplan_section(out); }
  std::string read_floorplans(const tlstring_inifile& ini) override { return floors_.read_floorplan_section(ini); }
  void save_floorplan_files() override { floors_.save_floorplan_files(); }
  std::vector<map_floorplan_link> floorplan_links() override { return floors_.floorplan_links(); }

 private:
  tfloors& floors_;
};

}  // namespace vz
