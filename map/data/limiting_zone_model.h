// The modem's limiting zones as the program keeps them: one list for the whole run, with
// the selection, the schedule of uploads to the modem and the zones' lines in the map
// project file. The map's zone editor shapes the same zone objects. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"
#include "map/data/map_file_lines.h"
#include "map/editors/limiting_zones.h"

namespace vz {

class tlstring_inifile;

constexpr size_t kMaxZoneSubmaps = 8;

// One zone: the editor's fields (polygon in map metres, kind, shown, active as `enabled`,
// the mobile circle, the drawing's colour and width, the lidar track distance as
// `offset_m`) and the modem's own.
class tlimiting_zone : public limiting_zone {
 public:
  explicit tlimiting_zone(int32_t zone_id);

  bool inverted = false;
  double upload_time = 0;  // day-based; 0: no upload pending
  float alarm_distance = 1.0f;
  float alarm_time = 3.0f;
  float z_min = -30.0f, z_max = 30.0f;
  std::vector<uint8_t> submaps;  // at most 8, no duplicates

  bool has_submap(uint8_t number) const;
  void add_submap(uint8_t number);
  void remove_submap(uint8_t number);
  void schedule_upload();
  // Bits 0-4 the kind, bit 5 active, bit 6 inverted.
  uint8_t get_flags() const;
  void set_flags(uint8_t flags);
  void add_point(double x, double y);
  void clear_points() { polygon.clear(); }
  const char* kind_name() const;
};

// What the list asks of the zones window (its grid, its settings panel and the upload to
// the modem, which the window runs).
class zones_window_link {
 public:
  virtual ~zones_window_link() = default;
  virtual bool exists() = 0;
  virtual bool shown() = 0;
  // Starts the upload of the zone at the list index (index 0 of an empty list sends none).
  virtual void start_upload(int32_t index) = 0;
  virtual void refill_grid() = 0;
  // The settings panel follows the selection (enabled only with a zone).
  virtual void show_selection(tlimiting_zone* zone) = 0;
};

class zones_window_link_stand_in : public zones_window_link, public stand_in {
 public:
  zones_window_link_stand_in() : stand_in("zones -> zones window: grid, upload to the modem") {}
  bool exists() override { return false; }
  bool shown() override { return false; }
  void start_upload(int32_t) override {}
  void refill_grid() override {}
  void show_selection(tlimiting_zone*) override {}
};

class tlimiting_zones {
 public:
  tlimiting_zones();
  tlimiting_zones(const tlimiting_zones&) = delete;
  tlimiting_zones& operator=(const tlimiting_zones&) = delete;

  void set_window(zones_window_link* window);
  zones_window_link& window() { return *window_; }

  int32_t count() const { return int32_t(zones_.size()); }
  tlimiting_zone* zone_at(int32_t index) const;
  int32_t index_of(const tlimiting_zone* zone) const;
  tlimiting_zone* find_by_id(int32_t id) const;
  tlimiting_zone* find_kind(int32_t kind) const;
  int32_t max_id() const;  // -1 when empty

  tlimiting_zone* add_zone();
  tlimiting_zone* add_zone_with_id(int32_t id);
  tlimiting_zone* ensure_service_zone();
  void delete_at(int32_t index);
  void delete_zone(tlimiting_zone* zone);
  void clear();
  // Replaces every zone by those given (a read that succeeded); none selected.
  void replace_all(std::vector<std::unique_ptr<tlimiting_zone>> zones);

  tlimiting_zone* selected() const { return selected_; }
  void select_zone(tlimiting_zone* zone);
  void select_zone_index(int32_t index);
  tlimiting_zone* popup_zone = nullptr;

  void schedule_all();
  void upload_all_now();
  bool upload_pending();
  // Starts the upload of the first due zone; at most one per call (the 500 ms timer).
  void upload_due();
  void upload_due(double now_days);

 private:
  std::vector<std::unique_ptr<tlimiting_zone>> zones_;
  tlimiting_zone* selected_ = nullptr;
  zones_window_link* window_;
};

tlimiting_zones& zones_list();

// The zones' lines of the map file's "zones" section (the section line is the caller's).
void write_zones_section(const tlimiting_zones& zones, map_file_lines& out);
// Reads the "zones" section into new zones, each scheduled for upload; the caller puts them
// in the list (`replace_all`) only when the read succeeded. A zone whose id repeats an
// earlier one, a coordinate that is no finite number or a zone of more than
// kMaxZonePoints points refuses the section with the reason in `error`.
constexpr size_t kMaxZonePoints = 4096;
struct zones_read {
  std::vector<std::unique_ptr<tlimiting_zone>> zones;
  std::string error;
};
zones_read read_zones_section(const tlstring_inifile& ini);

}  // namespace vz
