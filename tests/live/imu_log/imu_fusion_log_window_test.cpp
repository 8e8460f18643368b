// A mobile beacon of the simulated network holds an IMU fusion log as device file 135; its
// download through the program's queue and the library reaches the IMU fusion log window
// (offscreen), whose CSV file is compared with the golden one beside this test
// (VZ_UPDATE_GOLDEN=1 rewrites it) and whose charts hold the log. With VZ_SAVE_PICTURES
// naming the repository folder the window is kept as docs/imu_fusion_log.png.
#include <gtest/gtest.h>

#include <QChart>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QValueAxis>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "devices/blocks/network_fixture.h"
#include "devices/requests/command_requests.h"
#include "live/imu_log/window/imu_fusion_log_window.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"
#include "tools/devsim/firmware_target.h"
#include "tools/devsim/imu_fusion_log.h"

namespace {

using namespace vz;

constexpr uint8_t kRovik = 21;
constexpr uint8_t kRovikType = 23;

const std::string kGolden = std::string(VZ_TESTS_DIR) + "/live/imu_log/golden/devsim_imu_fusion_log.csv";

// The device record's received log to the window, as the program's wiring plugs it.
class to_window final : public imu_fusion_log_viewer {
 public:
  explicit to_window(Timu_fusion_log_graph_form& w) : window(w) {}
  void imu_fusion_log_show(int32_t address, const std::vector<filet_item>& parts) override {
    ++shown;
    window.imu_fusion_log_show(address, parts);
  }
  Timu_fusion_log_graph_form& window;
  int shown = 0;
};

class imu_fusion_log_download : public testsupport::network_test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    network_test::SetUp();
    window = std::make_unique<Timu_fusion_log_graph_form>();
    link = std::make_unique<to_window>(*window);
    saved_ = imu_fusion_log_link();
    imu_fusion_log_link() = link.get();
    rovik = confirmed(kRovik, kRovikType);
  }
  void TearDown() override {
    imu_fusion_log_link() = saved_;
    window.reset();
    network_test::TearDown();
  }
  // Every part is one queue item run: more steps than the fixture's drain allows.
  void read_file(uint16_t file) {
    ASSERT_TRUE(read_device_file(*rovik, file));
    for (int i = 0; i < 5000 && get_async_queue()->count() > 0; ++i) {
      get_async_queue()->dispatch();
      run_posted();
    }
    ASSERT_EQ(get_async_queue()->count(), 0);
  }
  static std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The operator types a value and presses Enter, which applies the box.
  static void enter(QLineEdit* edit, const char* text) {
    edit->setText(text);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(edit, &press);
  }

  std::unique_ptr<Timu_fusion_log_graph_form> window;
  std::unique_ptr<to_window> link;
  trobot_vodudoduz_parameters* rovik = nullptr;

 private:
  imu_fusion_log_viewer* saved_ = nullptr;
};

TEST_F(imu_fusion_log_download, the_downloaded_log_becomes_the_csv_file_and_the_charts) {
  devsim::install_imu_fusion_log(sim.net, kRovik);
  ASSERT_FALSE(window->isVisible());
  read_file(kImuFusionLogFile);
  EXPECT_TRUE(rovik->request<trobot_async_filet_read>().ok);
  ASSERT_EQ(link->shown, 1);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "IMU fusion log");

  // The progress went to the notifications list part by part.
  ASSERT_EQ(info.lines.size(), size_t(devsim::kImuFusionLogSamples));
  EXPECT_EQ(info.lines.back(), "Loading IMU fusion log from n21 300/300 /5");

  // The file is named after the time of arrival, in the logs folder.
  const std::string path = window->csv_path();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(std::filesystem::path(path).parent_path().filename(), "logs");
  EXPECT_EQ(path.substr(path.size() - 13), "_imu_test.csv");
  const std::string csv = read_text(path);
  if (std::getenv("VZ_UPDATE_GOLDEN")) {
    std::ofstream(kGolden, std::ios::binary) << csv;
  }
  const std::string golden = read_text(kGolden);
  ASSERT_FALSE(golden.empty()) << kGolden;
  EXPECT_EQ(csv, golden);

  // The charts: one point per sample on the curves, a spike per sample on the update
  // marks; the integration of the beacon's 400 mg run over its standing offset of 20 mg
  // peaks at 80 samples of 380 mg.
  const size_t n = devsim::kImuFusionLogSamples;
  EXPECT_EQ(size_t(window->series("imu_tr_wp_series")->count()), n);
  EXPECT_EQ(size_t(window->series("speed_imu_fusion")->count()), n);
  EXPECT_EQ(size_t(window->series("imu_fusion_upd")->count()), 3 * n);
  EXPECT_GT(window->series("us_upd")->count(), 0);
  double top_speed = 0;
  for (const QPointF& p : window->series("speed_raw_imu")->points()) top_speed = std::max(top_speed, p.y());
  EXPECT_NEAR(top_speed / 0.05, 80 * 0.38 * 9.81 * 0.002, 1e-4);  // drawn at the speed scale
  EXPECT_EQ(window->chart()->series().size(), 9);
  EXPECT_EQ(window->time_axis()->min(), window->series("imu_tr_wp_series")->at(0).x());

  if (const char* root = std::getenv("VZ_SAVE_PICTURES")) {
    // The start of the run, zoomed in as the operator would drag over it, at scales that
    // show every curve.
    enter(window->distance_max_edit(), "0.1");
    enter(window->imu_scale_edit(), "0.2");
    enter(window->speed_scale_edit(), "0.1");
    window->time_axis()->setRange(230, 290);
    QCoreApplication::processEvents();
    window->grab().save(QString(root) + "/docs/imu_fusion_log.png", "PNG");
  }
}

// The edits redraw at once without a new file: distance max 0.5 puts the distance axis
// up to 0.5 m and the right axes follow their scales; a larger IMU scale draws the
// acceleration curve taller.
TEST_F(imu_fusion_log_download, the_edits_redraw_with_their_scales) {
  devsim::install_imu_fusion_log(sim.net, kRovik);
  read_file(kImuFusionLogFile);
  const std::string path = window->csv_path();
  const auto files = [&] {
    return std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()), {});
  };
  const auto files_before = files();
  EXPECT_EQ(window->distance_axis()->max(), 1.0);  // the distance max at start

  enter(window->distance_max_edit(), "0.5");
  EXPECT_DOUBLE_EQ(window->distance_axis()->max(), 0.5);
  EXPECT_FLOAT_EQ(window->accel_axis()->max(), 0.5 / (0.05 * 0.2));
  EXPECT_FLOAT_EQ(window->speed_axis()->max(), 0.5 / 0.05);

  const double accel_before = window->series("smoothed_height")->at(100).y();
  enter(window->imu_scale_edit(), "0.5");
  EXPECT_NEAR(window->series("smoothed_height")->at(100).y(), accel_before * 10, 1e-9);
  EXPECT_EQ(files(), files_before);

  window->close_button()->click();
  EXPECT_FALSE(window->isVisible());
}

// A device that reports an empty file gives a CSV file with the header only; a file of
// another number never reaches the window.
TEST_F(imu_fusion_log_download, an_empty_log_writes_the_header_and_other_files_pass_by) {
  auto* target = sim.net.behaviour<devsim::firmware_target>();
  target->set_file_part(kRovik, 0xF000 + kImuFusionLogFile, 0, std::vector<uint8_t>(128, 0));
  read_file(kImuFusionLogFile);
  ASSERT_EQ(link->shown, 1);
  EXPECT_EQ(window->log().size(), 0u);
  const std::string csv = read_text(window->csv_path());
  EXPECT_EQ(csv.find("\n\n"), csv.size() - 2);
  EXPECT_EQ(window->series("imu_tr_wp_series")->count(), 0);

  window->hide();
  devsim::install_imu_fusion_log(sim.net, kRovik);
  for (uint16_t p = 0; p < 3; ++p) target->set_file_part(kRovik, 0xF000 + 133, p, devsim::imu_fusion_log_answers(3)[p]);
  read_file(133);
  EXPECT_EQ(link->shown, 1);
  EXPECT_FALSE(window->isVisible());
}

}  // namespace
