// The right-hand column of on-map buttons: centre on the devices; the two zoom steps, which
// keep the scale within 1 .. 12800 pixels per metre and grey the button at the end of the
// range; and the submap buttons (map or submap mirroring, service-zone mirroring, the
// submap ceiling, one or two submaps), whose pictures follow the state they change.
#pragma once

#include <string>

#include "map/view/drawitems_list.h"

namespace vz {

// A button of the right-hand column: its size, place and picture, and a hover hint shown
// while the pointer is in its last placed rectangle.
class right_column_button : public tdrawitem_sprite {
 public:
  right_column_button(trobot_map_view* owner, int height, int32_t anchor_y, map_picture picture, int hint_id,
                      const char* hint);
  void hover(int x, int y, uint32_t shift_state, bool& handled) override;

 protected:
  virtual std::string hint_text() { return hint_; }
  // Whether the button hints now; most hint even while not visible.
  virtual bool hints_now() { return true; }

 private:
  int hint_id_;
  const char* hint_;
};

class tdrawitem_center_map : public right_column_button {
 public:
  explicit tdrawitem_center_map(trobot_map_view* owner);
  void click(bool& pressed, int x, int y) override;
};

constexpr double kMinScale = 1;
constexpr double kMaxScale = 12800;
constexpr double kZoomFactor = 1.15;
constexpr double kFineZoomFactor = 1.03;

class tdrawitem_plus_scale : public right_column_button {
 public:
  explicit tdrawitem_plus_scale(trobot_map_view* owner);
  void click(bool& pressed, int x, int y) override;
};

class tdrawitem_minus_scale : public right_column_button {
 public:
  explicit tdrawitem_minus_scale(trobot_map_view* owner);
  void click(bool& pressed, int x, int y) override;
};

// The map mirrored, or with a submap selected that submap.
class tdrawitem_mirror_beac : public right_column_button {
 public:
  explicit tdrawitem_mirror_beac(trobot_map_view* owner);
  void update_icon();
  void click(bool& pressed, int x, int y) override;

 protected:
  std::string hint_text() override;
};

// The service zone of the selected submap mirrored; without a selection only the button's
// own state, and that only while no modem is active.
class tdrawitem_mirror_sz : public right_column_button {
 public:
  explicit tdrawitem_mirror_sz(trobot_map_view* owner);
  void update_icon();
  void click(bool& pressed, int x, int y) override;
  bool local_mirror = false;

 protected:
  std::string hint_text() override;
};

// The beacons-on-top flag of a submap.
class tdrawitem_updown : public right_column_button {
 public:
  explicit tdrawitem_updown(trobot_map_view* owner);
  void update_icon();
  void click(bool& pressed, int x, int y) override;
  void draw(map_canvas& canvas, int draw_mode) override;
  bool local_ceiling = true;
  // The submap whose flag the button shows, -1 for none yet.
  int ceiling_submap = -1;

 protected:
  bool hints_now() override { return visible(); }

 private:
  bool saw_selection_ = false;
};

// One or two submaps per position.
class tdrawitem_submap_m1m2 : public right_column_button {
 public:
  explicit tdrawitem_submap_m1m2(trobot_map_view* owner);
  void update_icon();
  void click(bool& pressed, int x, int y) override;
  void draw(map_canvas& canvas, int draw_mode) override;

 protected:
  bool hints_now() override { return visible(); }

 private:
  bool saw_fewer_than_two_ = true;  // as the first picture shows
};

// True when the map or the selected submap may not be edited; the window then shows why.
bool map_edit_locked(trobot_map_view& view);

}  // namespace vz
