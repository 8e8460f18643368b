// The chart window off screen, fed by the map data's distance table through the program's
// adapter: a devices-coordinates pack draws the chosen device's pairs into its channels'
// series, a rebuilt table re-titles the channels, and the coupling, check boxes and scale
// decide what is shown.
#include "diagnostics/distchart/window/range_graph_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLineSeries>
#include <QTimer>
#include <QValueAxis>

#include <map>

#include "app/widgets/edit_wrappers.h"
#include "map/data/range_matrix.h"
#include "diagnostics/distchart/window/range_matrix_chart_table.h"
#include "support/qt_app.h"
#include "support/doc_picture.h"

using namespace vz;

namespace {

// Stands in for the device list behind the matrix. Distances pass the filter unchanged, so 3000 mm
// in a pack must show up as exactly 3.0 on the chart.
class fake_devices : public range_matrix_devices {
 public:
  range_device_info device_info(uint8_t address, bool) override {
    auto it = info.find(address);
    // An address never given to beacon() gets a default-constructed info instead of an error.
    return it == info.end() ? range_device_info{} : it->second;
  }
  float filter_distance(float d, uint8_t, uint8_t, int32_t) override { return d; }
  double now_days() override { return 1000; }
  void beacon(uint8_t a) { info[a] = {.found = true, .active = true, .frequency_hz = 40000}; }
  std::map<uint8_t, range_device_info> info;
};

class range_graph_window : public ::testing::Test {
 protected:
  void SetUp() override {
    // Device 4 is made known here but left out of the first table, so that a later sync can add it
    // as a new row.
    for (uint8_t a : {1, 2, 3, 4}) dev.beacon(a);
    matrix.set_devices(&dev);
    matrix.sync_devices({{1}, {2}, {3}});
  }
  // The test beats the ring clock itself.
  void open() {
    form.open_window();
    // Opening starts the timer. It is stopped again so that only beat() moves the ring and the
    // expected point indices stay exact.
    form.Timer1->stop();
  }
  void choose(int address) {
    form.beacon_adr_edit->setText(QString::number(address));
    // QLineEdit does not emit editingFinished when its text is set from code, so the wrapper is
    // applied by hand.
    form.beacon_adr_wrap().apply();
  }
  void beat(int n) {
    // Calling the handler directly advances the ring without an event loop or any real waiting.
    for (int i = 0; i < n; ++i) form.Timer1Timer();
  }
  double y(int channel, chart_curve c, int j) { return form.series(channel, c)->at(j).y(); }
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (int n = 0; n < kChartChannels; ++n) out.push_back(form.series(n, chart_curve::absolute)->name().toStdString());
    return out;
  }

  bool app_ = (testsupport::qt_app(), true);  // before the window is made
  // Members are built in this order and destroyed in reverse. The matrix is given a pointer to
  // dev, the table is made from the matrix and the form from the table, so each must come after
  // what it is built on.
  fake_devices dev;
  range_matrix matrix;
  range_matrix_chart_table table{matrix};
  Trange_graph_form form{table};
};

TEST_F(range_graph_window, a_pack_draws_only_the_chosen_devices_pairs_on_the_time_axis) {
  EXPECT_TRUE(form.Timer1->interval() == 20);
  choose(1);
  open();
  EXPECT_EQ(titles(), (std::vector<std::string>{"2", "3", "", "", "", "", "", ""}));
  beat(40);  // two seconds
  // With device 1 chosen, tx has to be 1 and rx selects the channel. The first entry goes to
  // channel 0, the second to channel 1's other-mode curve, and the third has tx 2 and is dropped.
  matrix.store_coordinates_pack({{.rx = 2, .tx = 1, .distance_mm = 3000, .mode = 0},
                                 {.rx = 3, .tx = 1, .distance_mm = 3000, .mode = 1},
                                 {.rx = 1, .tx = 2, .distance_mm = 9000, .mode = 0}},
                                false, 0);
  QLineSeries* s = form.series(0, chart_curve::absolute);
  // The series holds its full number of points from the start, with placeholders where nothing is
  // drawn, so a point's index is also its ring position.
  ASSERT_EQ(s->count(), kChartPoints);
  // Neighbouring points lie 0.05 apart on the x axis, so index 40 sits at 2.0.
  EXPECT_NEAR(s->at(40).x(), 2.0, 1e-9);
  EXPECT_NEAR(s->at(kChartPoints - 1).x(), 60.0, 1e-9);
  EXPECT_NEAR(y(0, chart_curve::absolute, 0), 3.0, 1e-6);
  EXPECT_NEAR(y(0, chart_curve::absolute, 40), 3.0, 1e-6);
  // Point 41 is just ahead of the ring position and must still be unwritten.
  EXPECT_DOUBLE_EQ(y(0, chart_curve::absolute, 41), distance_placeholder);
  EXPECT_NEAR(y(1, chart_curve::absolute_other, 40), 2.5, 1e-6) << "a mode-1 distance draws half a metre lower";
  EXPECT_DOUBLE_EQ(y(1, chart_curve::absolute, 40), distance_placeholder);
  // The pair measured by device 2 belongs to another chart.
  for (int n = 0; n < kChartChannels; ++n) EXPECT_NE(y(n, chart_curve::absolute, 10), 9.0);

  // The picture is taken before the clear below, while the curves are still there.
  testsupport::save_doc_picture(form, "distances_chart.png");

  form.clear_buttonClick();
  EXPECT_DOUBLE_EQ(y(0, chart_curve::absolute, 0), distance_placeholder);
  EXPECT_DOUBLE_EQ(y(1, chart_curve::absolute_other, 40), distance_placeholder);
}

TEST_F(range_graph_window, nothing_is_drawn_before_the_first_opening_and_everything_after_it_even_hidden) {
  choose(1);
  beat(5);
  matrix.store_coordinates_pack({{.rx = 2, .tx = 1, .distance_mm = 3000}}, false, 0);
  // Point 0 is the one to look at, since an accepted distance would have started filling there.
  EXPECT_DOUBLE_EQ(y(0, chart_curve::absolute, 0), distance_placeholder);
  open();
  form.close();
  beat(5);
  matrix.store_coordinates_pack({{.rx = 2, .tx = 1, .distance_mm = 4000}}, false, 0);
  // Index 10 is the five beats before opening plus the five after closing. The ring therefore
  // moves even before the first opening, and only the distances are held back until then.
  EXPECT_NEAR(y(0, chart_curve::absolute, 10), 4.0, 1e-6);
}

// The ring clock wakes the program 50 times a second: not before the window was first
// opened, and from then on for as long as the chart is fed, shown or not.
TEST_F(range_graph_window, the_ring_clock_beats_from_the_first_opening_on) {
  EXPECT_FALSE(form.Timer1->isActive());
  // The fixture's open() would stop the timer, so the window is opened directly here.
  form.open_window();
  EXPECT_TRUE(form.Timer1->isActive());
  form.close();
  EXPECT_TRUE(form.Timer1->isActive());
  form.Timer1->stop();
}

TEST_F(range_graph_window, a_rebuilt_table_retitles_the_channels_and_hides_the_emptied_ones) {
  choose(1);
  open();
  matrix.sync_devices({{1}, {2}, {3}, {4}});
  EXPECT_EQ(titles(), (std::vector<std::string>{"2", "3", "4", "", "", "", "", ""}));
  // isVisibleTo asks whether the box would show if the form did, so the check does not depend on
  // the window being on screen.
  EXPECT_TRUE(form.rx_checkbox[2]->isVisibleTo(&form));
  EXPECT_EQ(form.rx_checkbox[2]->text().toStdString(), "4");

  beat(3);
  matrix.store_coordinates_pack({{.rx = 2, .tx = 1, .distance_mm = 3000}}, false, 0);
  // Removing device 2 moves device 3 from channel 1 up to channel 0 and leaves channel 1 without a
  // title, so all its curves, its box and its shape must disappear.
  matrix.sync_devices({{1}, {3}});
  EXPECT_EQ(titles(), (std::vector<std::string>{"3", "", "", "", "", "", "", ""}));
  for (int c = 0; c < kChartCurves; ++c) EXPECT_FALSE(form.series(1, chart_curve(c))->isVisible());
  EXPECT_FALSE(form.rx_checkbox[1]->isVisibleTo(&form));
  EXPECT_FALSE(form.rx_shape[1]->isVisibleTo(&form));
  // Device 3 now has channel 1's place: its distances go there.
  beat(3);
  matrix.store_coordinates_pack({{.rx = 3, .tx = 1, .distance_mm = 6000}}, false, 0);
  // Index 6 is the three beats before the rebuild plus the three after it, as a rebuild does not
  // reset the ring.
  EXPECT_NEAR(y(0, chart_curve::absolute, 6), 6.0, 1e-6);
}

TEST_F(range_graph_window, coupling_check_boxes_and_scale_set_what_is_shown) {
  choose(1);
  open();
  EXPECT_TRUE(form.series(0, chart_curve::absolute)->isVisible());
  EXPECT_FALSE(form.series(0, chart_curve::relative)->isVisible());
  EXPECT_EQ(form.left_axis->min(), 0.0);
  EXPECT_EQ(form.left_axis->max(), 10.0) << "10 m by default";

  form.rx_checkbox[0]->setChecked(false);
  EXPECT_FALSE(form.series(0, chart_curve::absolute)->isVisible());
  EXPECT_TRUE(form.series(0, chart_curve::absolute_other)->isVisible()) << "other modes ignore the box";

  // Index 1 switches to the relative coupling. Channel 0's box is still unticked from above and
  // channel 1's is still ticked, so one switch covers both outcomes.
  form.coupling_wrap().set_index(1);
  EXPECT_TRUE(form.relative());
  EXPECT_FALSE(form.series(0, chart_curve::relative)->isVisible()) << "still unchecked";
  EXPECT_TRUE(form.series(0, chart_curve::relative_other)->isVisible());
  EXPECT_TRUE(form.series(1, chart_curve::relative)->isVisible());
  EXPECT_FALSE(form.series(1, chart_curve::absolute)->isVisible());
  // Each coupling has its own scale selector, and only the one in use is shown.
  EXPECT_TRUE(form.scale_selector_rel->isVisibleTo(&form));
  EXPECT_FALSE(form.scale_selector_abs->isVisibleTo(&form));
  form.scale_selector_rel->setCurrentIndex(7);  // "2.5 m"
  form.apply_scale();
  // The relative axis is symmetric about zero, while the absolute one above starts at 0.
  EXPECT_DOUBLE_EQ(form.left_axis->min(), -2.5);
  EXPECT_DOUBLE_EQ(form.left_axis->max(), 2.5);
}

}  // namespace
