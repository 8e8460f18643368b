// The flash bands on real windows, offscreen: a refusal's bands and banner cleared by a
// real click on a band, a write in progress with its strip above the status bar.
#include "map/window/flash_bands_on_windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <cstdlib>

#include "app/shell/status_bar.h"
#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "firmware/fw_flash_indicator.h"
#include "firmware/window/fw_band_text.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"
#include "support/qt_app.h"

namespace vz {
namespace {

// A write streaming its blocks.
struct streaming_write : fw_write_watch {
  bool busy = true;
  bool update_busy() override { return busy; }
  bool progress_known() override { return true; }
  // 412 of 1030 blocks is exactly 40%, so this text and progress_percent agree. The text goes into
  // the bands' words, while the percent also sets the width of the fills.
  std::string block_fraction_text() override { return "412/1030"; }
  int32_t progress_percent() override { return 40; }
  bool write_ok() override { return true; }
  // The same path that the test passes to start. The expected texts carry only
  // beacon_hw27_v7100.hex, so the directory has to be dropped on the way to the bands.
  std::string job_file_name() override { return "/fw/beacon_hw27_v7100.hex"; }
  std::string job_device_name() override { return "Beacon n12"; }
  bool two_stage_active() override { return false; }
  std::string target_cpu_id() override { return "A1B2C3"; }
};

// The map window's device: a modem that answers, so that the map shows.
struct answering_modem : map_window_devices_stand_in {
  bool exists() override { return true; }
  reference_device reference() override { return {.exists = true, .active = true}; }
};

// The indicator's messages in the map window's left list.
struct messages_on_form : fw_flash_display {
  Tvodudoduz_graph_form* form = nullptr;
  // Handed by address to post_message on every flash, so it is a member that lives as long as the
  // display and not a local of show_flash.
  tmessages_list_item slot{3000, 0, false};
  void show_flash(const std::string& text, double seconds, uint32_t colour) override {
    form->messages_left().post_message(&slot, text, seconds, colour);
  }
  void clear_flash() override {}
  void show_note(const std::string&, double, uint32_t) override {}
  void clear_note() override {}
  void repaint_now() override {}
};

class flash_bands_on_windows_test : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    // The table outlives a single test, so only the first test to find it empty builds it.
    if (string_entry_count() == 0) build_string_table();
    set_global_params_defaults();
    // The links, the indicator and the bands' state are shared by the whole process. They are
    // reset before the window exists, so that a test starts idle whatever ran before it.
    reset_flash_links();
    flash_indicator().reset();
    fw_flash_bands_reset();
    window = std::make_unique<QMainWindow>();
    QMainWindow& main = *window;
    main.resize(1100, 760);
    bar = new tstatus_bar(&main);
    main.setStatusBar(bar);
    map_window_links links;
    links.devices = &modem;
    // Held by plain pointer because setCentralWidget gives the form to the main window, which
    // deletes it. The view and the modem are only borrowed, so both are fixture members that
    // outlive the window.
    form = new Tvodudoduz_graph_form(view, links);
    display.form = form;
    main.setCentralWidget(form);
    main.show();
    // Lets the window be shown and laid out before the bands' surfaces are made on it, since the
    // tests compare real geometry.
    QApplication::processEvents();
    surfaces = std::make_unique<flash_bands_on_windows>(form, &main);
    // The link borrows the surfaces and the fixture keeps the ownership, so the link must be reset
    // before they are destroyed.
    fw_band_surfaces_link() = surfaces.get();
    // Past the start-up check, so that a marker left by another test is not read.
    flash_indicator().refresh();
  }
  void TearDown() override {
    // Teardown runs from the borrower to the owner: the link lets go of the surfaces first, then
    // the shared state is reset, then the surfaces go, and last the window whose form they were
    // built on.
    reset_fw_band_surfaces();
    reset_flash_links();
    flash_indicator().reset();
    fw_flash_bands_reset();
    surfaces.reset();
    window.reset();
  }

  trobot_map_view view;
  answering_modem modem;
  messages_on_form display;
  std::unique_ptr<QMainWindow> window;
  tstatus_bar* bar = nullptr;
  Tvodudoduz_graph_form* form = nullptr;
  std::unique_ptr<flash_bands_on_windows> surfaces;
};

TEST_F(flash_bands_on_windows_test, a_click_on_the_refusal_band_acknowledges_and_clears_everything) {
  flash_indicator().refused("Beacon n12", "the file is made for a modem");
  QApplication::processEvents();
  ASSERT_NE(surfaces->bands(), nullptr);
  // The pointer is used again after the click, so clearing has to hide the band and not delete it.
  tflash_band* a = surfaces->bands()->band_a();
  ASSERT_TRUE(a->isVisible());
  EXPECT_EQ(a->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_TRUE(a->label()->text().startsWith("FIRMWARE NOT FLASHED - REFUSED to Beacon n12")) << a->label()->text().toStdString();
  EXPECT_EQ(fw_flash_banner_text(), "### NOT FLASHED - REFUSED ### ");
  EXPECT_TRUE(surfaces->strip() == nullptr || !surfaces->strip()->isVisible());  // nothing written: no progress

  // Aimed at the label and not at the band itself: the text lies on top of the band, so a press on
  // it must still count as a press on the band.
  QTest::mouseClick(a->label(), Qt::LeftButton, {}, a->label()->rect().center());
  QApplication::processEvents();
  EXPECT_EQ(flash_indicator().state(), fw_flash_idle);
  EXPECT_FALSE(a->isVisible());
  EXPECT_FALSE(surfaces->bands()->band_b()->isVisible());
  EXPECT_EQ(fw_flash_banner_text(), "");
  EXPECT_EQ(fw_flash_band_fit(nullptr, 500, 1), "");
}

TEST_F(flash_bands_on_windows_test, a_write_in_progress_shows_both_bands_and_the_strip) {
  streaming_write write;
  // Both links are set before start and refresh, because the progress that the bands show comes
  // from this write.
  flash_links().write = &write;
  flash_links().display = &display;
  flash_indicator().start("Beacon n12", "/dev/ttyUSB0", "/fw/beacon_hw27_v7100.hex");
  flash_indicator().refresh();
  QApplication::processEvents();
  // Fatal on failure, because the lines below use the bands without a null check.
  ASSERT_EQ(flash_indicator().state(), fw_flash_flashing);
  tflash_band* a = surfaces->bands()->band_a();
  tflash_band* b = surfaces->bands()->band_b();
  EXPECT_TRUE(a->isVisible() && b->isVisible());
  EXPECT_EQ(a->palette().color(QPalette::Window), QColor(255, 255, 0));
  // A window this wide has room for the longest text.
  EXPECT_EQ(a->label()->text().toStdString(),
            "FIRMWARE UPDATE IN PROGRESS - Beacon n12 - beacon_hw27_v7100.hex on /dev/ttyUSB0  |  STREAMING block "
            "412/1030 (40%)  |  DO NOT DISCONNECT");
  // Multiplying before dividing keeps the integer result: a band 1100 pixels wide gives 1100 * 40
  // / 100 = 440, while 40 / 100 first would give 0.
  EXPECT_EQ(a->fill()->width(), a->width() * 40 / 100);
  ASSERT_NE(surfaces->strip(), nullptr);
  tflash_strip* strip = surfaces->strip();
  EXPECT_TRUE(strip->isVisible());
  // QRect::bottom() is the last row inside the rectangle, so one more is the row where the status
  // bar must begin, with no gap and no overlap.
  EXPECT_EQ(strip->geometry().bottom() + 1, bar->geometry().top());
  EXPECT_EQ(strip->width(), window->width());
  EXPECT_EQ(strip->progress()->width(), window->width() * 40 / 100);
  EXPECT_EQ(strip->palette().color(QPalette::Window), QColor(255, 255, 0));
  EXPECT_EQ(fw_flash_banner_text(), "### FLASHING beacon_hw27_v7100.hex 40% - DO NOT DISCONNECT ### ");
  // The status bar's band: a narrower space takes a shorter text.
  const std::string level2 = "FLASHING beacon_hw27_v7100.hex - block 412/1030 (40%) - DO NOT DISCONNECT";
  // Measured in the bar's own font, so the limit is exact with whatever font the machine has. At
  // this width the text still fits; one pixel less must already give the next shorter one.
  const int level2_width = QFontMetrics(bar->font()).horizontalAdvance(QString::fromStdString(level2));
  EXPECT_EQ(flash_band_fitted(bar->font(), level2_width), level2);
  EXPECT_EQ(flash_band_fitted(bar->font(), level2_width - 1), "FLASHING 40% - DO NOT DISCONNECT");
  bar->set_simple_text(QString::fromStdString(flash_band_fitted(bar->font(), level2_width)));
  bar->set_simple_mode(true);
  // Runs only when the variable names a root folder. The result of save is not checked, so a
  // picture that cannot be written does not fail the test.
  if (const char* root = std::getenv("VZ_SAVE_PICTURES")) {
    form->timer_main_tick();
    form->render_message_lists();
    QApplication::processEvents();
    window->grab().save(QString(root) + "/docs/flash_bands.png", "PNG");
  }
  // The write is a local of this test, so it is ended and the indicator refreshed while the object
  // still exists.
  write.busy = false;
  flash_indicator().refresh();
}

}  // namespace
}  // namespace vz
