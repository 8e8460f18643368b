/*
 * Presses the buttons of the map's right-hand column through the view and checks the effects on
 * the modem's log, the submap list, the button pictures and the window's notices and hints. What a
 * press does depends on the selected submap, where -1 means none, and for some buttons on whether
 * a modem is active. Buttons get their rectangles from a render, so one must come before a press
 * or hover that reads them. The view and the fakes outlive a table row, so each row resets what it
 * compares.
 */
#include "map/view/map_buttons.h"

#include <gtest/gtest.h>

#include "base/state/build_profile.h"
#include "map_view_fixture.h"

namespace {

class SubmapButtons : public maptest::map_view_test {
 protected:
  void SetUp() override {
    make_view();
    render();  // places the buttons
  }
  // A press in the middle of the button.
  bool press(const vz::tdrawitem_screen_rel& b) {
    // Goes through the view and not straight to the button, so the press must also find its way to
    // the right item.
    return view->mouse_down((b.left + b.right) / 2, (b.top + b.bottom) / 2, vz::kLeftButton);
  }
  using log = std::vector<std::string>;
};

TEST_F(SubmapButtons, ColumnLayout) {
  const vz::tdrawitem_screen_rel* column[] = {view->center_map, view->plus_scale, view->minus_scale, view->mirror_beac,
                                              view->mirror_sz,  view->updown,     view->submap_m1m2};
  // The buttons sit 47 pixels apart: 200 + 6 * 47 = 482 for the last.
  const int tops[] = {200, 247, 294, 341, 388, 435, 482};
  for (size_t i = 0; i < std::size(column); ++i) {
    EXPECT_EQ(column[i]->left, 800 - 50) << i;
    EXPECT_EQ(column[i]->top, tops[i]) << i;
  }
}

TEST_F(SubmapButtons, MapMirror) {
  struct row {
    int selected;
    bool frozen, locked;
    log expected;
    bool map_mirror, submap_mirror;
    vz::map_picture picture;
    const char* notice;
  };
  // A frozen map or a locked submap stops the press before anything is written, leaving log, flags
  // and picture alone. The lock counts only for the selected submap: in the last row submap 3 is
  // locked but not selected, and the map is mirrored. The log also fixes the order, the write
  // entry before the mirror entry.
  const row rows[] = {
      {-1, false, false, {"write router", "map mirror 0 1"}, true, false, vz::map_picture::mirror_m, nullptr},
      {3, false, false, {"write submap", "submap mirror 3 1"}, false, true, vz::map_picture::mirror_m, nullptr},
      {3, true, false, {}, false, false, vz::map_picture::mirror, "Map is frozen"},
      {3, false, true, {}, false, false, vz::map_picture::mirror, "Submap is locked"},
      {-1, false, true, {"write router", "map mirror 0 1"}, true, false, vz::map_picture::mirror_m, nullptr},
  };
  for (const row& r : rows) {
    modem = {};
    window.shown_notices.clear();
    submaps.list = {{3, {}}};
    submaps.list[3].locked = r.locked;
    submaps.sel = r.selected;
    submaps.map_frozen = r.frozen;
    // Put back by hand, since the refused rows expect the plain picture and would otherwise see
    // the one left by an earlier row.
    view->mirror_beac->set_source(vz::map_picture::mirror);
    // A refused press still counts as taken, so it does not pass on to the map beneath.
    EXPECT_EQ(press(*view->mirror_beac), true);
    EXPECT_EQ(modem.log, r.expected) << r.selected << r.frozen << r.locked;
    EXPECT_EQ(modem.mirror, r.map_mirror);
    EXPECT_EQ(submaps.list[3].mirror, r.submap_mirror);
    EXPECT_EQ(view->mirror_beac->source, r.picture);
    EXPECT_EQ(window.shown_notices, r.notice ? log{r.notice} : log{});
  }
}

TEST_F(SubmapButtons, ServiceZoneMirror) {
  struct row {
    int selected;
    bool active_modem;
    log expected;
    bool submap_flag, local;
    vz::map_picture picture;
  };
  // With a submap selected its flag turns in either case, and the modem only decides whether a
  // command goes out. Without a selection the active modem blocks the press altogether.
  const row rows[] = {
      {5, true, {"command 4 5"}, true, true, vz::map_picture::mirror_m_sz},
      {5, false, {}, true, true, vz::map_picture::mirror_m_sz},
      {-1, false, {}, false, true, vz::map_picture::mirror_m_sz_grey},  // only the button's own state
      {-1, true, {}, false, false, vz::map_picture::mirror_sz_grey},    // with a modem: nothing
  };
  for (const row& r : rows) {
    modem = {};
    modem.active = r.active_modem;
    submaps.list = {{5, {}}};
    submaps.sel = r.selected;
    // The third row leaves this true, and the fourth expects an untouched false.
    view->mirror_sz->local_mirror = false;
    press(*view->mirror_sz);
    EXPECT_EQ(modem.log, r.expected);
    EXPECT_EQ(submaps.list[5].service_zone_mirror, r.submap_flag);
    EXPECT_EQ(view->mirror_sz->local_mirror, r.local);
    EXPECT_EQ(view->mirror_sz->source, r.picture);
  }
}

TEST_F(SubmapButtons, Ceiling) {
  auto& b = *view->updown;
  // An active modem without a selected submap: the press changes nothing.
  modem.active = true;
  submaps.list = {{2, {}}, {6, {}}};
  press(b);
  EXPECT_TRUE(modem.log.empty());
  // A new submap starts with the flag true, so true here means unchanged.
  EXPECT_TRUE(submaps.list[2].on_top);
  // With a selection the submap's flag turns and goes to the modem.
  submaps.sel = 6;
  render();  // the selection changed: the picture follows
  EXPECT_EQ(b.source, vz::map_picture::ceiling_up);
  press(b);
  EXPECT_FALSE(submaps.list[6].on_top);
  // The last number is the flag after the turn: 0 for the ceiling no longer on top.
  EXPECT_EQ(modem.log, (log{"write submap", "submap ceiling 6 0"}));
  EXPECT_EQ(b.source, vz::map_picture::ceiling_down);
  EXPECT_EQ(b.ceiling_submap, 6);
  // Without a modem only the button's own state flips from what it showed last, grey
  // without a selection.
  modem = {};
  submaps.sel = -1;
  render();
  // Still down, carried over from submap 6, which was shown last with its flag false.
  EXPECT_EQ(b.source, vz::map_picture::ceiling_down_grey);
  press(b);
  EXPECT_TRUE(modem.log.empty());
  EXPECT_EQ(b.source, vz::map_picture::ceiling_up_grey);
  press(b);
  EXPECT_EQ(b.source, vz::map_picture::ceiling_down_grey);
  EXPECT_FALSE(submaps.list[6].on_top);  // no submap was touched
  // A shown submap deleted since falls back to the selection's flag.
  modem.active = true;
  submaps.list.erase(6);
  submaps.sel = 2;
  submaps.list[2].on_top = false;
  // Points the button at the id just erased, so update_icon has to cope with a submap the list
  // does not hold.
  b.ceiling_submap = 6;
  b.update_icon();
  EXPECT_EQ(b.source, vz::map_picture::ceiling_down);
}

TEST_F(SubmapButtons, OneOrTwoSubmaps) {
  auto& b = *view->submap_m1m2;
  // With an active modem and fewer than two submaps the press does nothing.
  modem.active = true;
  submaps.list = {{1, {}}};
  press(b);
  EXPECT_FALSE(modem.two);
  EXPECT_EQ(b.source, vz::map_picture::submap_m1_grey);
  // Indexing a missing id inserts it, which brings the list to two submaps. The render then lets
  // the button drop its grey picture.
  submaps.list[4] = {};
  render();
  EXPECT_EQ(b.source, vz::map_picture::submap_m1);
  press(b);
  EXPECT_TRUE(modem.two);
  EXPECT_EQ(submaps.pairs_filled, 1);
  EXPECT_EQ(modem.log, (log{"write router"}));
  EXPECT_EQ(b.source, vz::map_picture::submap_m2);
  press(b);
  EXPECT_FALSE(modem.two);
  // Pairs are filled only on the way to two submaps, so going back to one leaves the count at 1.
  EXPECT_EQ(submaps.pairs_filled, 1);
}

TEST_F(SubmapButtons, HintsFollowTheSelection) {
  const auto& m = *view->mirror_beac;
  view->hover(m.left + 3, m.top + 3, 0);
  EXPECT_EQ(window.hint, "Map mirroring. Click to mirror the map");
  // This 7 belongs to the hint itself: no submap is selected yet, and submap 7 appears only below.
  EXPECT_EQ(window.hint_id, 7);
  submaps.list = {{7, {}}};
  submaps.sel = 7;
  // The text is put together on each hover, so the new selection shows without a render. The id is
  // padded to two digits.
  view->hover(m.left + 3, m.top + 3, 0);
  EXPECT_EQ(window.hint, "Submap mirroring. Click to mirror the submap 07");
  const auto& sz = *view->mirror_sz;
  view->hover(sz.left + 3, sz.top + 3, 0);
  EXPECT_EQ(window.hint, "Service zone mirroring. Click to mirror service zone of submap 07");
  // The ceiling hints only while it is shown.
  vz::gparams().view_right_column = false;
  // Emptied first, or the service zone hint from above would still be there and hide the result.
  window.hint.clear();
  const auto& c = *view->updown;
  view->hover(c.left + 3, c.top + 3, 0);
  EXPECT_TRUE(window.hint.empty());
}

}  // namespace

namespace {

TEST_F(SubmapButtons, EditionsWithoutMapEditingHaveNoViewButtons) {
  auto& profile = vz::current_profile();
  // The profile is shared, so the switch is off only while the view is built and goes back on at
  // once for later tests. The buttons staying disabled after the render shows that the switch
  // counts at building time.
  profile.feature_switch[2] = false;
  make_view();
  profile.feature_switch[2] = true;
  render();
  for (const vz::tdrawitem_sprite* b : {static_cast<vz::tdrawitem_sprite*>(view->center_map),
                                        static_cast<vz::tdrawitem_sprite*>(view->plus_scale),
                                        static_cast<vz::tdrawitem_sprite*>(view->updown)})
    EXPECT_FALSE(b->enabled);
  const double scale = transform.scale();
  // Aims 20 pixels inside the place where ColumnLayout finds plus_scale. An unchanged scale shows
  // that the press did not zoom.
  EXPECT_FALSE(view->mouse_down(800 - 50 + 20, 247 + 20, vz::kLeftButton));
  EXPECT_EQ(transform.scale(), scale);
}

}  // namespace
