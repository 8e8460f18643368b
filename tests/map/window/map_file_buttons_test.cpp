// The map window's "Save map" and "Load map" buttons: each starts its command once; the
// load switches a running stream capture off before the file is read.
#include <gtest/gtest.h>

#include <QApplication>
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
  void load_map() override { log.steps.push_back("load"); }
};

struct fake_stream : map_stream_capture {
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
  EXPECT_EQ(log.steps, (std::vector<std::string>{"save", "load"})) << "no capture running: nothing to stop";
  form.start_stream_capture();
  log.steps.clear();
  load->click();
  EXPECT_EQ(log.steps, (std::vector<std::string>{"stream off", "load"}));
}

}  // namespace
}  // namespace vz
