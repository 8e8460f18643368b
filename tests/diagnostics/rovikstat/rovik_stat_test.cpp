// The position averaging: means and spread over the samples, the followed device, freezing;
// then the window off screen.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "diagnostics/rovikstat/rovik_stat.h"
#include "diagnostics/rovikstat/window/rovik_stat_form.h"
#include "support/doc_picture.h"
#include "support/qt_app.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

// Each case feeds its samples to a new object and compares the results. Sigma is the root of the
// mean squared distance from the mean, over the three axes together and divided by n: for (1,1,1)
// and (-1,-1,-1) both squared distances are 3, so it is sqrt(3). Dividing by n - 1 would give
// sqrt(6).
TEST(rovik_position_stats, means_and_sigma_over_the_samples) {
  struct stats_case {
    const char* name;
    std::vector<rovik_stat_sample> samples;
    rovik_stat_sample mean;
    double sigma;
  };
  const stats_case cases[] = {
      {"no samples", {}, {0, 0, 0}, 0},
      {"one sample is its own mean", {{1.5, -2, 0.25}}, {1.5, -2, 0.25}, 0},
      {"two along x", {{0, 0, 0}, {2, 0, 0}}, {1, 0, 0}, 1},
      {"spread in all three", {{1, 1, 1}, {-1, -1, -1}}, {0, 0, 0}, std::sqrt(3.0)},
      {"far from the origin", {{100.001, 50, 2}, {99.999, 50, 2}}, {100, 50, 2}, 0.001},
  };
  for (const stats_case& c : cases) {
    SCOPED_TRACE(c.name);
    trovik_position_stats s;
    s.follow(7);
    // A sample counts when its address matches the one given to follow(), so follow(7) has to come
    // first.
    for (const rovik_stat_sample& p : c.samples) ASSERT_TRUE(s.add_position(7, p.x, p.y, p.z));
    EXPECT_EQ(s.count(), c.samples.size());
    EXPECT_NEAR(s.mean().x, c.mean.x, 1e-9);
    EXPECT_NEAR(s.mean().y, c.mean.y, 1e-9);
    EXPECT_NEAR(s.mean().z, c.mean.z, 1e-9);
    EXPECT_NEAR(s.sigma(), c.sigma, 1e-9);
  }
}

TEST(rovik_position_stats, only_the_followed_device_counts_and_freezing_holds_the_sums) {
  trovik_position_stats s;
  s.follow(7);
  EXPECT_FALSE(s.add_position(8, 1, 1, 1));
  s.add_position(7, 0, 0, 0);
  s.set_frozen(true);
  // The refused sample must leave no trace: counter and sums stay as they were after one sample.
  EXPECT_FALSE(s.add_position(7, 10, 10, 10));
  EXPECT_EQ(s.update_counter(), 1);
  s.set_frozen(false);
  s.add_position(7, 2, 0, 0);
  EXPECT_EQ(s.update_counter(), 2);
  // (0 + 2) / 2 = 1; had the frozen sample been summed, the mean would be 12 / 3 = 4.
  EXPECT_DOUBLE_EQ(s.mean().x, 1) << "unfrozen, it goes on from the stored sums";
  s.follow(9);
  EXPECT_EQ(s.count(), 0u) << "another device starts from zero";
  EXPECT_FALSE(s.frozen());
}

namespace {

class rovik_stat_window : public ::testing::Test {
 protected:
  // Members are built in declaration order, so this must stand before form: Qt needs its
  // application object before the first widget.
  bool ready_ = (testsupport::qt_app(), testsupport::ensure_string_table(), true);
  Trovik_stat_form form;
};

}  // namespace

TEST_F(rovik_stat_window, opens_for_a_device_and_shows_its_average_while_visible) {
  form.add_position(7, 5, 5, 5);
  EXPECT_EQ(form.stats().count(), 0u) << "hidden, nothing is taken";
  form.open_for_device(7);
  EXPECT_EQ(form.windowTitle(), "Rovik position averaging: n7");
  EXPECT_FALSE(form.save_button->isEnabled());
  EXPECT_FALSE(form.save_and_close_button->isEnabled());
  form.add_position(7, 0, 0, 0);
  EXPECT_EQ(form.update_label->text(), "1");
  // The colour follows the counter's parity, so it changes with each accepted sample.
  EXPECT_EQ(form.update_label->palette().color(QPalette::WindowText), QColor(0, 0, 255)) << "odd: blue";
  form.add_position(7, 2, 0, 0);
  form.add_position(3, 9, 9, 9);  // another device
  EXPECT_EQ(form.update_label->text(), "2");
  EXPECT_EQ(form.update_label->palette().color(QPalette::WindowText), QColor(0, 128, 0)) << "even: green";
  EXPECT_EQ(form.xav_edit->text(), "1.000");
  EXPECT_EQ(form.yav_edit->text(), "0.000");
  // Samples 0 and 2 lie 1 from their mean. Sigma shows four decimals, the coordinates three.
  EXPECT_EQ(form.sigma_edit->text(), "1.0000");
  testsupport::save_doc_picture(form, "position_averaging.png");

  form.freeze_button->click();
  EXPECT_EQ(form.freeze_button->text(), "Unfreeze");
  form.add_position(7, 100, 0, 0);
  // Had the frozen window taken x = 100, this would read 34.000.
  EXPECT_EQ(form.xav_edit->text(), "1.000");
  form.freeze_button->click();
  EXPECT_EQ(form.freeze_button->text(), "Freeze");

  form.clear_button->click();
  EXPECT_EQ(form.update_label->text(), "0");
  EXPECT_EQ(form.sigma_edit->text(), "0.0000");

  // One sample after clearing makes the count nonzero, so the zero below can come from nothing but
  // the reopening.
  form.add_position(7, 1, 1, 1);
  form.open_for_device(8);
  EXPECT_EQ(form.stats().count(), 0u) << "opening for another device restarts";
  EXPECT_EQ(form.windowTitle(), "Rovik position averaging: n8");
}
