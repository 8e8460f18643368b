// The map's own control buttons at the bottom right whose pictures are drawn rather than
// copied: waking the map's devices or putting them to sleep (its picture says which, and
// blinks while a change is under way), and asking the modem once for new beacons.
#pragma once

#include <QImage>
#include <string>

#include "map/view/drawitems_list.h"

namespace vz {

class tdrawitem_wake_map : public tdrawitem_sprite {
 public:
  explicit tdrawitem_wake_map(trobot_map_view* owner);
  void draw(map_canvas& canvas, int draw_mode) override;
  void hover(int x, int y, uint32_t shift_state, bool& handled) override;
  void click(bool& pressed, int x, int y) override;
  // Draws picture n (0..6) when it is not the one shown.
  void show_picture(int n);
  int picture_state = -1;

 private:
  int transition_ = 0;
  int state_ = -1;
  std::string silent_name_;
  int silent_count_ = 0;
};

class tdrawitem_search_beacons : public tdrawitem_sprite {
 public:
  explicit tdrawitem_search_beacons(trobot_map_view* owner);
  void draw(map_canvas& canvas, int draw_mode) override;
  void hover(int x, int y, uint32_t shift_state, bool& handled) override;
  void click(bool& pressed, int x, int y) override;
  void show_highlight(bool on);
  int picture_state = -1;
  double highlight_until = 0;  // mono seconds
};

}  // namespace vz
