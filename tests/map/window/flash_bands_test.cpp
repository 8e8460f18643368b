// The flash bands on the map window, offscreen: where they lie, the room the messages
// lists make for band A, the progress fill, and a click anywhere on a band.
#include "map/window/flash_bands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "base/settings/global_params.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"
#include "offscreen_form.h"

namespace vz {
namespace {

struct fake_source : flash_band_source {
  int acknowledged = 0;
  std::vector<int> widths;
  std::string fitted_text(const QFont&, int width) override {
    widths.push_back(width);
    return "fits " + std::to_string(width);
  }
  void acknowledge() override { ++acknowledged; }
};

class flash_bands_test : public ::testing::Test {
 protected:
  void SetUp() override {
    gparams() = global_params();
    form = maptest::offscreen_form(view, map_window_links{});
    bands = new map_flash_bands(*form, source);
  }
  void TearDown() override { form.reset(); }

  const flash_band_paint yellow{QColor(255, 255, 0), QColor(0, 0, 0), QColor(255, 160, 0), 40};
  trobot_map_view view;
  std::unique_ptr<Tvodudoduz_graph_form> form;
  fake_source source;
  map_flash_bands* bands = nullptr;
};

TEST_F(flash_bands_test, bands_lie_under_the_lists_and_along_the_bottom_and_give_the_room_back) {
  const int lists_before = form->alarm_panel()->height();
  bands->show(yellow);
  QApplication::processEvents();
  tflash_band* a = bands->band_a();
  tflash_band* b = bands->band_b();
  ASSERT_TRUE(a->isVisible() && b->isVisible());
  // The lists grew by a band's height, and band A covers that new bottom row.
  EXPECT_EQ(form->alarm_panel()->height(), lists_before + map_flash_bands::kBandHeight);
  EXPECT_EQ(a->geometry().top(), form->alarm_panel()->geometry().bottom() + 1 - map_flash_bands::kBandHeight);
  EXPECT_GE(a->height(), map_flash_bands::kBandHeight);
  EXPECT_EQ(a->width(), form->width());
  // Band B stands on the device bar, which stays wholly in view.
  QWidget* bar = form->findChild<QWidget*>("device_select_panel");
  ASSERT_NE(bar, nullptr);
  ASSERT_GT(bar->height(), 0);
  EXPECT_EQ(b->geometry().bottom(), bar->geometry().top() - 1);
  EXPECT_FALSE(b->geometry().intersects(bar->geometry()));
  EXPECT_EQ(b->height(), map_flash_bands::kBandHeight);
  // Each band's text fits its width less the margins.
  EXPECT_EQ(a->label()->text().toStdString(), "fits " + std::to_string(form->width() - 12));
  EXPECT_EQ(a->palette().color(QPalette::Window), QColor(255, 255, 0));

  // Showing again (every refresh) takes no more room; a wider window moves band B along.
  bands->show(yellow);
  EXPECT_EQ(form->alarm_panel()->height(), lists_before + map_flash_bands::kBandHeight);
  form->resize(1200, 800);
  QApplication::processEvents();
  EXPECT_EQ(b->geometry().bottom(), bar->geometry().top() - 1);
  EXPECT_EQ(bar->geometry().bottom(), 799);
  EXPECT_EQ(b->width(), 1200);
  // Without the device bar band B lies along the window's bottom edge.
  bar->hide();
  bands->show(yellow);
  EXPECT_EQ(b->geometry().bottom(), 799);
  bar->show();

  bands->hide();
  QApplication::processEvents();
  EXPECT_FALSE(a->isVisible());
  EXPECT_FALSE(b->isVisible());
  EXPECT_EQ(form->alarm_panel()->height(), lists_before);
}

TEST_F(flash_bands_test, the_fill_follows_the_progress) {
  struct fill_case {
    int percent;
    bool shown;
    int expected_width;  // of a 1000 pixel band
  };
  const std::vector<fill_case> cases = {{-1, false, 0}, {0, false, 0}, {1, true, 10}, {40, true, 400}, {100, true, 1000}};
  for (const fill_case& c : cases) {
    flash_band_paint p = yellow;
    p.percent = c.percent;
    bands->show(p);
    for (tflash_band* band : {bands->band_a(), bands->band_b()}) {
      ASSERT_EQ(band->width(), 1000);
      EXPECT_EQ(band->fill()->isVisible(), c.shown) << c.percent;
      if (c.shown) {
        EXPECT_EQ(band->fill()->width(), c.expected_width) << c.percent;
        EXPECT_EQ(band->fill()->height(), band->height());
        EXPECT_EQ(band->fill()->x(), 0);
      }
    }
  }
}

TEST_F(flash_bands_test, a_click_on_the_text_or_the_band_acknowledges) {
  bands->show(yellow);
  QApplication::processEvents();
  QTest::mouseClick(bands->band_a()->label(), Qt::LeftButton, {}, bands->band_a()->label()->rect().center());
  EXPECT_EQ(source.acknowledged, 1);
  QTest::mouseClick(bands->band_b(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(source.acknowledged, 2);
  QTest::mouseClick(bands->band_b(), Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(source.acknowledged, 2);
}

}  // namespace
}  // namespace vz
