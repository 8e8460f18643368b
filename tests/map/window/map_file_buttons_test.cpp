// The map window's "Save map" and "Load map" buttons: each starts its command once; the
// load switches a running stream capture off before the file is read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include "base/settings/global_params.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"
#include "support/qt_app.h"

namespace vz {
namespace {

struct order_log {
  std::vector<std::string> steps;
};

struct fake_files : map_file_commands {
  order_log& log;
  explicit fake_files(order_log& l) : log(l) {}
  void save_map() override { log.steps.push_back("save"); }
  void load_map(int32_t option) override { log.steps.push_back("load " + std::to_string(option)); }
};

struct fake_stream : map_stream_capture_stand_in {
  order_log& log;
  explicit fake_stream(order_log& l) : log(l) {}
  void start() override { log.steps.push_back("stream on"); }
  void stop() override { log.steps.push_back("stream off"); }
};

TEST(map_file_buttons, save_and_load_start_their_commands) {
  testsupport::qt_app();
  gparams() = global_params();
  order_log log;
  fake_files files(log);
  fake_stream stream(log);
  trobot_map_view view;
  map_window_links links;
  links.stream = &stream;
  links.map_files = &files;
  Tvodudoduz_graph_form form(view, links);
  auto* save = form.findChild<QPushButton*>("save_map_button");
  auto* load = form.findChild<QPushButton*>("load_map_button");
  ASSERT_TRUE(save && load);
  save->click();
  load->click();
  EXPECT_EQ(log.steps, (std::vector<std::string>{"save", "load 0"})) << "no capture running: nothing to stop";
  form.start_stream_capture();
  log.steps.clear();
  load->click();
  EXPECT_EQ(log.steps, (std::vector<std::string>{"stream off", "load 0"}));
}

// The load mode beside the buttons: "New" on a new window, and the load carries the mode
// chosen last, whichever it is.
TEST(map_file_buttons, load_carries_the_chosen_load_mode) {
  testsupport::qt_app();
  gparams() = global_params();
  order_log log;
  fake_files files(log);
  trobot_map_view view;
  map_window_links links;
  links.map_files = &files;
  Tvodudoduz_graph_form form(view, links);
  auto* load = form.findChild<QPushButton*>("load_map_button");
  auto* mode = form.findChild<QComboBox*>("load_map_option_combo");
  ASSERT_TRUE(load && mode);
  ASSERT_EQ(mode->count(), 2);
  EXPECT_EQ(mode->itemText(0), "New");
  EXPECT_EQ(mode->itemText(1), "Merge");
  EXPECT_EQ(mode->currentIndex(), 0);
  EXPECT_EQ(mode->parentWidget()->objectName(), "gdb_panel_rightdown");
  struct step {
    int choose;
    const char* load;
  };
  for (const step& s : {step{1, "load 1"}, step{1, "load 1"}, step{0, "load 0"}, step{1, "load 1"}}) {
    log.steps.clear();
    mode->setCurrentIndex(s.choose);
    load->click();
    EXPECT_EQ(log.steps, (std::vector<std::string>{s.load})) << "chosen " << s.choose;
  }
}

}  // namespace
}  // namespace vz
