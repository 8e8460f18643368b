// The distance table painted on the map from the picture it keeps between frames: over the
// device list's records and the program's distance store, every pixel equals a table drawn
// cell by cell, and the picture is drawn again exactly when what the table shows changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <functional>
#include <vector>

#include "base/settings/global_params.h"
#include "devices/blocks/network_fixture.h"
#include "map/data/frozen_ranges.h"
#include "map/data/range_matrix.h"
#include "map/data/submap_model.h"
#include "map/links/map_data_views_on_device_list.h"
#include "map/links/submaps_links_on_device_list.h"
#include "map/links/range_matrix_devices_on_device_list.h"
#include "tests/map/window/offscreen_form.h"

using namespace vz;

namespace {

constexpr uint8_t kBeaconType = 30, kRovikType = 31;

// The submap links take a plain function, which cannot capture the fixture, so the view reaches
// them through this pointer; SetUp sets it and TearDown clears it.
trobot_map_view* the_view = nullptr;
trobot_map_view* view_of_test() { return the_view; }

// Builds a small network whose table has room to change: beacon 4 stays out of the submap, pair
// 1-4 has no distance and beacon 3 hears no mobile beacon. The steps of the first test fill these
// gaps one by one. The submaps and the range matrix are shared by the whole program, so they are
// emptied both before and after a test.
class distance_table_picture : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    testsupport::qt_app();
    saved_params = gparams();
    the_view = &view;
    main_submaps().clear(true);
    main_submaps().set_links(&submap_links);
    main_range_matrix().sync_devices({});  // no rows, and so no pair states, of another test
    main_range_matrix().set_devices(&range_devices);
    std::vector<range_matrix::routed_device> rows;
    for (uint8_t a : {1, 2, 3, 4}) {
      beacons.push_back(confirmed(a, kBeaconType));
      rows.push_back({a});
    }
    // Twelve mobile beacons: two pages of them.
    for (uint8_t a = 101; a <= 112; ++a) {
      confirmed(a, kRovikType);
      rows.push_back({a});
    }
    // The rows have to exist before the first store(), which looks both ends up by address.
    main_range_matrix().sync_devices(rows);
    submap = main_submaps().add_submap(1, false);
    for (uint8_t a : {1, 2, 3}) submap->add_beacon(a);
    main_submaps().select_submap(submap);
    // Every pair of the four beacons measured but 1-4; each mobile beacon heard by beacon 1
    // and 2.
    for (uint8_t a : {1, 2, 3, 4})
      for (uint8_t b : {1, 2, 3, 4})
        if (a < b && !(a == 1 && b == 4)) store(a, b, 1000.0 * a + 137.0 * b);
    // Mobile beacon 101, for example, gets 2000 + 1010 = 3010 mm from beacon 1 and 3100 + 707 =
    // 3807 mm from beacon 2.
    for (uint8_t m = 101; m <= 112; ++m) store(1, m, 2000 + 10.0 * m), store(2, m, 3100 + 7.0 * m);

    // The same font the window paints with by default: the first step expects no redraw, and a
    // different font would force one.
    font = QApplication::font();
    map_window_links links;
    links.tables = &tables;
    form = maptest::offscreen_form(view, links);
  }
  // The form goes first, while the view and tables it was given are still in place. The shared
  // submaps and matrix then drop their pointers to the fixture's link objects, which die with the
  // fixture.
  void TearDown() override {
    form.reset();
    main_submaps().clear(true);
    main_submaps().set_links(nullptr);
    main_range_matrix().sync_devices({});
    main_range_matrix().set_devices(nullptr);
    the_view = nullptr;
    gparams() = saved_params;
    network_test::TearDown();
  }

  // Both directions, as the beacons report them.
  void store(uint8_t a, uint8_t b, double mm) {
    range_matrix& m = main_range_matrix();
    m.store_range(m.find_row(a, 0), m.find_row(b, 0), mm, false, false);
    m.store_range(m.find_row(b, 0), m.find_row(a, 0), mm, false, false);
  }
  // Gives the state itself, not a copy, so a test can change it in place. Both addresses need a
  // row, and the pair is taken in the order given, so a change for both directions needs two
  // calls.
  range_pair_state& pair(uint8_t a, uint8_t b) {
    range_matrix& m = main_range_matrix();
    return *m.pair_at(m.find_row(a, 0), m.find_row(b, 0));
  }

  // The map as its paint handler draws it, with the table kept or drawn cell by cell.
  QImage paint(bool keep) {
    form->distance_picture().keep = keep;
    QImage image(form->map_image()->size(), QImage::Format_RGB32);
    QPainter p(&image);
    // A painter on a bare image does not take the window's font, so it is set here; this also lets
    // a step change the font without touching the window.
    p.setFont(font);
    form->paint_map(p);
    return image;
  }
  // Goes through the widget's real paint event, with the widget's own font, where paint() calls
  // the drawing directly.
  QImage grab(bool keep) {
    form->distance_picture().keep = keep;
    return form->map_image()->grab().toImage();
  }

  submaps_links_on_device_list submap_links{&list_of_test, &view_of_test};
  range_matrix_devices_on_device_list range_devices{&list_of_test};
  map_tables_view_on_device_list tables{&list_of_test};
  std::vector<trobot_vodudoduz_parameters*> beacons;
  tsubmap* submap = nullptr;
  trobot_map_view view;
  std::unique_ptr<Tvodudoduz_graph_form> form;
  QFont font;
  global_params saved_params;
};

// The steps build on each other and their order matters: the 1-4 distance shows only after beacon
// 4 has joined the submap, and mobile beacon 111 only after the table was turned to its second
// page.
TEST_F(distance_table_picture, every_pixel_equals_a_fresh_draw_and_the_picture_is_drawn_again_only_for_a_change) {
  // redrawn tells whether the first kept paint after change must draw the picture again; a change
  // that leaves the table as it was, such as storing 2468 twice, must not.
  struct step {
    const char* what;
    std::function<void()> change;
    bool redrawn;
  };
  const step steps[] = {
      {"the window's own paint drew the picture: nothing changes", [] {}, false},
      {"a distance changes", [&] { store(1, 2, 2468); }, true},
      {"the same distance comes again", [&] { store(1, 2, 2468); }, false},
      {"a beacon falls asleep: its cells turn grey", [&] { beacons[2]->sleeping = true; }, true},
      {"a pair is left out of use: its cells turn white", [&] { pair(2, 3).use = false, pair(3, 2).use = false; }, true},
      {"a beacon joins the submap: a row and a column more", [&] { submap->add_beacon(4); }, true},
      {"the missing pair is measured", [&] { store(1, 4, 3333); }, true},
      {"the next page of mobile beacons", [&] { form->tables().distance_mode = 1; }, true},
      {"a mobile beacon hears beacon 3", [&] { store(3, 111, 4321); }, true},
      {"the mobile beacons hidden", [&] { form->tables().distance_mode = kDistanceHideMobile; }, true},
      {"the table collapsed to its corner", [&] { form->tables().distance_mode = kDistanceCollapsed; }, true},
      {"the table open on the first page", [&] { form->tables().distance_mode = 0; }, true},
      {"the window grows", [&] {
         // Events pending from the resize are delivered before the map image is fitted, so that it
         // is fitted to the window's new layout.
         form->resize(form->width() + 120, form->height() + 60);
         QApplication::processEvents();
         form->fit_map_image();
       }, true},
      {"another font", [&] { font.setFamily(font.family() == "Monospace" ? "Serif" : "Monospace"), font.setItalic(true); },
       true},
      {"a window smaller than the table", [&] {
         form->resize(260, 200);
         QApplication::processEvents();
         form->fit_map_image();
       }, true},
      {"the window at its first size again", [&] {
         form->resize(1000, 700);
         QApplication::processEvents();
         form->fit_map_image();
       }, true},
      {"nothing changes at the end", [] {}, false},
  };
  cell_picture& picture = form->distance_picture();
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    // Read after the change, so paints that ran while it processed events are not counted.
    const int redraws = picture.redraws(), copies = picture.copies();
    const QImage kept = paint(true);
    EXPECT_EQ(picture.redraws() - redraws, s.redrawn ? 1 : 0);
    const QImage copied = paint(true);
    EXPECT_EQ(picture.redraws() - redraws, s.redrawn ? 1 : 0) << "a second paint with nothing changed";
    EXPECT_EQ(picture.copies() - copies, 2) << "both paints copy the picture";
    // The reference drawing. It must leave the kept picture usable, since a following step without
    // a change expects no redraw. keep stays false until the next paint(true), so paints caused by
    // the next change do without the kept picture.
    const QImage fresh = paint(false);
    // Without the table on the map the images would match and prove nothing; this holds for the
    // collapsed table too.
    ASSERT_TRUE(form->tables().distance_shown);
    EXPECT_TRUE(kept == fresh);
    EXPECT_TRUE(copied == fresh);
  }
}

TEST_F(distance_table_picture, the_window_s_own_paint_copies_the_same_pixels) {
  // Brings the kept picture up to date, so the counts taken next start from a settled state.
  grab(true);
  const int redraws = form->distance_picture().redraws(), copies = form->distance_picture().copies();
  const QImage kept = grab(true);
  EXPECT_EQ(form->distance_picture().redraws(), redraws);
  // Only more, not an exact number, as one grab may paint the widget more than once.
  EXPECT_GT(form->distance_picture().copies(), copies);
  EXPECT_TRUE(kept == grab(false));
  // Replaces the 2000 + 411 = 2411 mm from SetUp, so one cell value changes. The redraw count may
  // then rise by exactly one, which also shows that the grabs without the kept picture add nothing
  // to it.
  store(2, 3, 2420);
  const QImage k2 = grab(true);
  EXPECT_TRUE(k2 == grab(false));
  EXPECT_EQ(form->distance_picture().redraws(), redraws + 1);
}

}  // namespace
