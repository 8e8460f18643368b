// The freeze block of the map's buttons at the bottom right: freezing the map or the
// selected submap (tinted by how the map's devices fare), the short map freeze beside a
// frozen submap, the freeze of service zones and robot paths, the measurement update, the
// submap build mode and the apply of pending map changes. Their pictures follow the state
// they change; what a press does is the map window's (map_freeze_actions).
#pragma once

#include <string>

#include "map/view/drawitems_list.h"
#include "map/view/map_freeze_actions.h"

namespace vz {

constexpr color_t kFreezeTintAlarm = 0x0158DC;   // RGB (220, 88, 1)
constexpr color_t kFreezeTintNormal = 0x008000;  // RGB (0, 128, 0)

// The common part: the window's answers and the hint over the button.
class freeze_block_button : public tdrawitem_sprite {
 public:
  freeze_block_button(trobot_map_view* owner, int width, int32_t anchor_x, int32_t anchor_y);

 protected:
  map_freeze_actions& actions();
  void show_hint(const std::string& text, int id);
};

class tdrawitem_freeze_map : public freeze_block_button {
 public:
  explicit tdrawitem_freeze_map(trobot_map_view* owner);
  void update_icon();
  void draw(map_canvas& canvas, int draw_mode) override;
  void hover(int x, int y, uint32_t shift_state, bool& handled) override;
  void click(bool& pressed, int x, int y) override;
  bool frozen_shown = false;
  bool modem_seen = false;
  color_t freeze_tint = 0;

 private:
  color_t tint_of_devices();
};

class tdrawitem_freeze_map_short : public freeze_block_button {
 public:
  explicit tdrawitem_freeze_map_short(trobot_map_view* owner);
  void update_icon();
  void draw(map_canvas& canvas, int draw_mode) override;
  void hover(int x, int y, uint32_t shift_state, bool& handled) override;
  void click(bool& pressed, int x, int y) override;
  bool frozen_shown = false;
};

// Locks the service zones and robot paths against edits; only without a selected submap.
class tdrawitem_freeze_interface : public freeze_block_button {
 public:
  explicit tdrawitem_freeze_interface(trobot_map_view* owner);
  void update_icon();
  void draw(map_canvas& canvas, int draw_mode) override;
  void hover(int x, int y, uint32_t shift_state, bool& handled) override;
  void click(bool& pressed, int x, int y) override;
  bool zones_frozen_shown = false;
};

// A narrow button drawn while the device list exists whose picture is rebuilt only when
// its state flips.
class freeze_flip_button : public freeze_block_button {
 public:
  freeze_flip_button(trobot_map_view* owner, int32_t anchor_x, int32_t anchor_y, map_picture first);
  void draw(map_canvas& canvas, int draw_mode) override;
  virtual void update_icon() = 0;

 protected:
  // The state the picture shows; the previous frame's value.
  virtual bool state_of(const map_freeze_facts& f) = 0;
  virtual void flipped() {}
  bool state_ = true;
};

// Unavailable: grey.
class tdrawitem_submap_manual_update_request : public freeze_flip_button {
 public:
  explicit tdrawitem_submap_manual_update_request(trobot_map_view* owner);
  void update_icon() override;
  void hover(int x, int y, uint32_t shift_state, bool& handled) override;
  void click(bool& pressed, int x, int y) override;

 protected:
  bool state_of(const map_freeze_facts& f) override { return f.update_unavailable; }
};

class tdrawitem_submap_build_mode : public freeze_flip_button {
 public:
  explicit tdrawitem_submap_build_mode(trobot_map_view* owner);
  void update_icon() override;
  void hover(int x, int y, uint32_t shift_state, bool& handled) override;
  void click(bool& pressed, int x, int y) override;

 protected:
  bool state_of(const map_freeze_facts& f) override { return f.build_mode_unavailable; }
};

// Nothing to apply: grey; a flip sends the router parameters again.
class tdrawitem_submaps_apply : public freeze_flip_button {
 public:
  explicit tdrawitem_submaps_apply(trobot_map_view* owner);
  void update_icon() override;
  void hover(int x, int y, uint32_t shift_state, bool& handled) override;
  void click(bool& pressed, int x, int y) override;

 protected:
  bool state_of(const map_freeze_facts& f) override { return f.nothing_to_apply; }
  void flipped() override { actions().apply_state_changed(); }
};

}  // namespace vz
