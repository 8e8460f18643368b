/*
 * Checks how a list of draw items hands presses, double clicks, wheel turns and draw passes to its
 * items, and how screen-relative items place themselves and answer presses. The list tests use
 * recording items that count the calls reaching them, so an assertion on a count shows who was
 * asked and who was skipped. The items stand on the stack and are added by address, so the list
 * must not delete them. The last test takes a real button from the map view fixture and looks at
 * its rebuilt picture and its visibility.
 */
#include "map/view/drawitems_list.h"

#include <gtest/gtest.h>

#include "map_view_fixture.h"

namespace {

// An item that records what reached it and takes presses when told to.
struct probe_item : vz::tdrawitem {
  explicit probe_item(bool takes, bool always = false) : tdrawitem(nullptr), takes(takes) {
    always_receives_mouse = always;
  }
  // Writes the flag both ways, so a refusing item that is called after a taker sets it back to
  // false. In the second row below, A takes, B is still called and refuses, and the list must
  // nevertheless return true.
  void mouse_down(int, int, int, bool& taken) override {
    ++presses;
    taken = takes;
  }
  void double_click(int, int, bool& taken) override {
    ++double_clicks;
    taken = takes;
  }
  bool wheel(int) override {
    ++wheels;
    return takes;
  }
  void draw(vz::map_canvas&, int) override { ++draws; }
  bool takes;
  int presses = 0, double_clicks = 0, wheels = 0, draws = 0;
};

TEST(DrawItemsList, PressReachesLaterItemsOnlyWithTheAlwaysFlag) {
  struct row {
    bool a_takes, b_takes, b_always;
    int b_presses;
    bool result;
  };
  const row rows[] = {
      {true, false, false, 0, true},   // taken by A: B is skipped
      {true, false, true, 1, true},    // B always receives: called, result stays true
      {true, true, true, 1, true},
      {false, false, false, 1, false}, // nobody takes it
      {false, true, false, 1, true},
  };
  for (const row& r : rows) {
    probe_item a(r.a_takes), b(r.b_takes, r.b_always);
    vz::tdrawitems_list list;
    // The order of adding is the order of asking: A can keep the press from B only because it was
    // added first.
    list.add(&a);
    list.add(&b);
    EXPECT_EQ(list.mouse_down(5, 5, vz::kLeftButton), r.result);
    EXPECT_EQ(b.presses, r.b_presses);
  }
}

TEST(DrawItemsList, DoubleClickAndWheelEndAtTheFirstTaker) {
  // The third item would take everything and has the always flag, so its zero counts can only come
  // from the list stopping at the second.
  probe_item a(false), b(true), c(true, true);
  vz::tdrawitems_list list;
  // An empty list reports the event as not taken.
  EXPECT_FALSE(list.double_click(1, 1));
  EXPECT_FALSE(list.wheel(12));
  list.add(&a);
  list.add(&b);
  list.add(&c);
  EXPECT_TRUE(list.double_click(1, 1));
  EXPECT_TRUE(list.wheel(12));
  // One double click plus one wheel turn: the refusing first item was asked both times.
  EXPECT_EQ(a.double_clicks + a.wheels, 2);
  EXPECT_EQ(c.double_clicks + c.wheels, 0);  // the always flag is for presses only
}

TEST(DrawItemsList, LayersAndHiddenItems) {
  testsupport::qt_gui_app();
  probe_item base(false), top(false), hidden_top(false);
  top.top_layer = true;
  hidden_top.top_layer = true;
  hidden_top.hidden = true;
  vz::tdrawitems_list list;
  // The top-layer item goes in before the base one, so the passes must choose by layer and not by
  // position in the list.
  for (probe_item* p : {&top, &base, &hidden_top}) list.add(p);
  vz::tbmp_buf buf(10, 10);
  vz::taffine_transform_map_view t;
  vz::map_canvas canvas(buf, t, 10, 10);
  list.draw_base_layer(canvas, 0);
  EXPECT_EQ(base.draws, 1);
  EXPECT_EQ(top.draws, 0);
  // Counts add up over both passes: base staying at 1 proves that the top pass left it out.
  list.draw_top_layer(canvas, 0);
  EXPECT_EQ(top.draws, 1);
  EXPECT_EQ(base.draws, 1);
  EXPECT_EQ(hidden_top.draws, 0);
}

struct rect_item : vz::tdrawitem_screen_rel {
  rect_item() : tdrawitem_screen_rel(nullptr) {}
  void draw(vz::map_canvas&, int) override {}
  // Only clears the flag and never sets it, so a press seen as taken shows that mouse_down set it
  // before calling here.
  void click(bool& pressed, int, int) override {
    ++clicks;
    if (refuse) pressed = false;
  }
  int clicks = 0;
  bool refuse = false;
};

TEST(ScreenRelItem, PlacementFromEachCorner) {
  const maptest::fake_panel panel(801, 601);
  struct row {
    int32_t kind;
    int32_t left, top;
  };
  // Right and bottom offsets count from the last pixel of the 801 x 601 panel: 801 - 1 - 40 = 760
  // and 601 - 1 - 30 = 570. The result is the item's top-left corner for every anchor, so its 32
  // pixels extend right and down from there.
  const row rows[] = {
      {vz::kAnchorTopLeft, 40, 30},
      {vz::kAnchorBottomLeft, 40, 570},
      {vz::kAnchorTopRight, 760, 30},
      {vz::kAnchorBottomRight, 760, 570},
      {3, 40, 30},  // unknown kinds count as top-left
  };
  for (const row& r : rows) {
    rect_item item;
    item.set_anchor(r.kind, 40, 30);
    int32_t x = 0, y = 0;
    item.place(panel, x, y, 32, 32);
    EXPECT_EQ(x, r.left) << r.kind;
    EXPECT_EQ(y, r.top) << r.kind;
    EXPECT_EQ(item.left, r.left);
    EXPECT_EQ(item.top, r.top);
    EXPECT_EQ(item.right, r.left + 32);
    EXPECT_EQ(item.bottom, r.top + 32);
  }
}

TEST(ScreenRelItem, RightAnchorsFollowTheWindowEdge) {
  // Keeps the panel 801 wide and varies only the part inside the window, so the two widths can be
  // told apart in the result.
  struct cut_panel : maptest::fake_panel {
    int inside;
    cut_panel(int inside) : fake_panel(801, 601), inside(inside) {}
    int width_inside_window() const override { return inside; }
  };
  struct row {
    int inside;
    int32_t left;
  };
  // The window shows 500 of the panel's pixels: right-anchored items move into them, unless
  // too little of the panel is shown to make sense of it.
  const row rows[] = {{801, 760}, {500, 459}, {103, 62}, {102, 760}, {50, 760}};
  // With 500 pixels inside, left is 500 - 1 - 40 = 459, and with 103 it is 62. At 102 and 50 the
  // full width counts again, giving 801 - 1 - 40 = 760.
  for (const row& r : rows) {
    const cut_panel panel(r.inside);
    rect_item item;
    item.set_anchor(vz::kAnchorTopRight, 40, 30);
    int32_t x, y;
    item.place(panel, x, y, 32, 32);
    EXPECT_EQ(item.left, r.left) << r.inside;
  }
}

TEST(ScreenRelItem, ContainsEdgesAndPressRules) {
  const maptest::fake_panel panel(801, 601);
  rect_item item;
  item.set_anchor(vz::kAnchorBottomRight, 40, 30);
  int32_t x, y;
  item.place(panel, x, y, 32, 32);
  // The placed rectangle runs from 760,570 to 792,602 and both ends belong to it, so a 32 pixel
  // item answers on 33 pixels each way. The second list steps one pixel out on each side.
  for (auto [px, py] : {std::pair{760, 570}, {792, 602}, {760, 602}, {792, 570}, {776, 580}})
    EXPECT_TRUE(item.contains(px, py)) << px << "," << py;
  for (auto [px, py] : {std::pair{759, 580}, {793, 580}, {776, 569}, {776, 603}})
    EXPECT_FALSE(item.contains(px, py)) << px << "," << py;

  // Starts as true so that the right-button press has to clear it, not merely leave it alone.
  bool taken = true;
  item.mouse_down(776, 580, vz::kRightButton, taken);  // only the left button
  EXPECT_FALSE(taken);
  EXPECT_EQ(item.clicks, 0);
  item.mouse_down(776, 580, vz::kLeftButton, taken);
  EXPECT_TRUE(taken);
  item.refuse = true;  // a click may pass the press on
  item.mouse_down(776, 580, vz::kLeftButton, taken);
  EXPECT_FALSE(taken);
  // Taken although refuse is still set, because click is not called for a double click.
  item.double_click(776, 580, taken);
  EXPECT_TRUE(taken);
  EXPECT_EQ(item.clicks, 2);  // a double click does nothing more
}

class SpriteTest : public maptest::map_view_test {};

TEST_F(SpriteTest, PictureKeyTintAndVisibility) {
  make_view();
  vz::tdrawitem_plus_scale& plus = *view->plus_scale;
  // The key is the top-left pixel of the source; the symbol keeps its own colour.
  const QImage& src = *pictures.picture(vz::map_picture::plus);
  EXPECT_EQ(plus.key_colour, 0xFFFFFFFFu);
  // The source pixel comes through with its alpha forced to opaque.
  EXPECT_EQ(plus.picture.get_pixel_at(plus.picture.pixel_index(15, 15)), src.pixel(15, 15) | 0xFF000000u);
  // The tint holds red in its low byte while picture pixels are ARGB, so 0x0000FF comes out as
  // 0xFFFF0000. Pixels of the key colour, such as 2,2, stay as they are. The rebuild resets the
  // tint to 0, so it must be set again before another tinted rebuild.
  plus.tint = 0x0000FF;
  plus.rebuild_picture();
  EXPECT_EQ(plus.picture.get_pixel_at(plus.picture.pixel_index(15, 15)), 0xFFFF0000u);
  EXPECT_EQ(plus.picture.get_pixel_at(plus.picture.pixel_index(2, 2)), 0xFFFFFFFFu);
  EXPECT_EQ(plus.tint, 0u);

  // The right-hand column follows its setting; a press on a hidden button reaches the map.
  render();
  const int x = (plus.left + plus.right) / 2, y = (plus.top + plus.bottom) / 2;
  EXPECT_EQ(x, 800 - 50 + 21);
  // The setting is read at the moment of the press: the same button refuses and then takes with no
  // render in between.
  vz::gparams().view_right_column = false;
  bool taken = true;
  plus.mouse_down(x, y, vz::kLeftButton, taken);
  EXPECT_FALSE(taken);
  vz::gparams().view_right_column = true;
  plus.mouse_down(x, y, vz::kLeftButton, taken);
  EXPECT_TRUE(taken);
  // The column setting is on again here, so being disabled is enough by itself to hide the button.
  plus.set_enabled(false);
  EXPECT_FALSE(plus.visible());
}

}  // namespace
