// The IMU log window against devsim's IMU and position streams: opened from the Tools menu,
// it records, pauses (nothing recorded meanwhile) and stops; the search started from its
// button runs to its end, writes its automatic and final files into the logs folder and
// shows "Search finished"; the final track's dots are drawn on the map.
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>

#include "automation/commands/map_command_support.h"
#include "base/messages/messages_list.h"
#include "base/util/data_folders.h"
#include "base/state/global_state.h"
#include "base/util/switches.h"
#include "devices/records/robots_list.h"
#include "diagnostics/imucharts/window/imu_3d_form.h"
#include "diagnostics/imucharts/window/sensor_chart_forms.h"
#include "diagnostics/imucharts/window/timing_forms.h"
#include "diagnostics/imupp/imupp_channel.h"
#include "diagnostics/imupp/window/imu_log_form.h"
#include "journeys/journey.h"
#include "journeys/waiting.h"
#include "map/view/map_view.h"
#include "map/view/track_dots.h"
#include "map/window/map_window.h"
#include "support/doc_picture.h"

namespace {

journey::run_options imu_network() {
  journey::run_options o;
  o.devsim_args = {"--type", "48", "--fw", "8.66.0", "--device", "3:56:8.66.0", "--device", "4:56:8.66.0",
                   "--device", "7:57:8.66.0", "--stream", "positions,beacons,imu"};
  return o;
}

std::vector<std::string> logs_ending_with(const std::string& tail) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(vz::logs_folder(), ec)) {
    const std::string n = e.path().filename().string();
    if (n.ends_with(tail)) out.push_back(n);
  }
  return out;
}

// Pixels of the map image near the colour.
int pixels_like(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - qRed(colour)) < 24 && std::abs(qGreen(p) - qGreen(colour)) < 24 &&
          std::abs(qBlue(p) - qBlue(colour)) < 24)
        ++n;
    }
  return n;
}

void press(journey::driver& d, QPushButton* b) {
  ASSERT_NE(b, nullptr);
  d.click(b, b->rect().center());
}

TEST(journey, imu_log_window_records_pauses_and_runs_its_search_onto_the_map) {
  const int rc = journey::run_program_with(imu_network(), [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    d.start_stream();
    ASSERT_TRUE(d.wait_until([&] { return !d.map_item(7).isNull(); }, 30000));

    QAction* item = d.menu_item("Ultrasound+IMU sensor fusion post-processing");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    d.click_menu_item(item);
    auto* form = qobject_cast<vz::Timu_log_form*>(d.window("Timu_log_form"));
    ASSERT_NE(form, nullptr);
    // A short search: few iterations per fix.
    for (QLineEdit* e : {form->start_max_search_edit, form->max_search_edit}) e->setText("10");
    for (QLineEdit* e : {form->start_best_search_edit, form->best_search_edit}) e->setText("1");

    press(d, form->start_stop_record_button);
    EXPECT_TRUE(form->recording());
    ASSERT_TRUE(d.wait_until([&] { return form->samples().size() >= 150; }, 20000))
        << "samples: " << form->samples().size();

    form->pause_buttonClick();
    const size_t paused_at = form->samples().size();
    d.run_for(600);
    EXPECT_EQ(form->samples().size(), paused_at) << "samples recorded while paused";
    form->pause_buttonClick();
    EXPECT_TRUE(d.wait_until([&] { return form->samples().size() >= paused_at + 100; }, 20000));

    press(d, form->start_stop_record_button);
    EXPECT_FALSE(form->recording());
    size_t fixes = 0;
    for (const vz::timu_log_item& s : form->samples()) fixes += s.primary_fix_valid;
    EXPECT_GT(fixes, 10u);

    // The fixes' and the real-time player's dots lie on the final track and are drawn after
    // it: with them shown, the track's own dots are mostly covered.
    form->us_track_check->setChecked(false);
    form->rtp_track_check->setChecked(false);
    const int orange_before = pixels_like(d.map_image()->grab().toImage(), qRgb(0xDC, 0x58, 0x01));
    ASSERT_TRUE(d.wait_until([&] { return form->search_stop_button->isEnabled(); }, 15000));
    press(d, form->search_stop_button);
    EXPECT_TRUE(form->processing_active());
    const qint64 started = d.clock_ms();
    ASSERT_TRUE(d.wait_until([&] { return !form->processing_active(); }, 120000));
    d.run_for(300);
    EXPECT_TRUE(form->search_finished_label->isVisible());
    EXPECT_EQ(logs_ending_with("_IMU_post_processing_final.csv").size(), 1u);
    EXPECT_TRUE(logs_ending_with("_interrupted.csv").empty());
    const size_t autosaves = logs_ending_with("_IMU_post_processing_autosave.csv").size();
    // One file a minute, however many saves ran.
    EXPECT_LE(autosaves, size_t((d.clock_ms() - started) / 60000 + 2));
    if (d.clock_ms() - started > 4000) {
      EXPECT_GE(autosaves, 1u);
    }

    // The final track (orange: the selected beacon) is on the map. Where the view stands
    // after the search is chance (the track may lie outside it or under the panels drawn
    // over the map), so the view is centred on the track first.
    const vz::timu_post_processing_channel* searched = nullptr;
    for (const auto& c : form->search().channels)
      if (c->address == 7) searched = c.get();
    ASSERT_NE(searched, nullptr) << "no channel of beacon 7 was searched";
    ASSERT_FALSE(searched->final_track.empty()) << "the search left beacon 7 no final track";
    const vz::tvector_3d middle = searched->final_track[searched->final_track.size() / 2].position;
    vz::set_view(100, middle.x, middle.y);
    d.run_for(500);
    const QImage map = d.map_image()->grab().toImage();
    vz::trobot_map_view* view = vz::current_map_view();
    vz::tdrawitem_dotted_path* imu_path = view ? view->track_path(vz::trobot_map_view::kImuPath) : nullptr;
    const QPoint beacon = d.map_item(7);
    EXPECT_GT(pixels_like(map, qRgb(0xDC, 0x58, 0x01)), orange_before + 20)
        << "IMU track dots: " << (imu_path ? int(imu_path->record_count()) : -1) << "; beacon 7 drawn at " << beacon.x()
        << "," << beacon.y() << " on a map of " << map.width() << "x" << map.height() << "; the final track's "
        << searched->final_track.size() << " points centred on " << middle.x << "," << middle.y;
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace

namespace {

// The sensor charts follow the selected mobile beacon's raw IMU stream; the 3D view's menu
// item shows and hides its window.
TEST(journey, sensor_charts_follow_the_selected_mobile_beacon_and_the_3d_view_toggles) {
  const int rc = journey::run_program_with(imu_network(), [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    d.start_stream();
    ASSERT_TRUE(d.wait_until([&] { return !d.device_button(7).isNull(); }, 30000));
    d.click_device(7);
    for (const char* caption : {"Accelerometer data", "Gyroscope data"}) {
      QAction* item = d.menu_item(caption);
      ASSERT_NE(item, nullptr) << caption;
      ASSERT_TRUE(item->isEnabled()) << caption;
      d.click_menu_item(item);
    }
    auto* accel = qobject_cast<vz::Taccel_data_form*>(d.window("Taccel_data_form"));
    auto* gyro = qobject_cast<vz::Tgyro_data_form*>(d.window("Tgyro_data_form"));
    ASSERT_NE(accel, nullptr);
    ASSERT_NE(gyro, nullptr);
    const int32_t accel_from = accel->model().position(), gyro_from = gyro->ring().position();
    EXPECT_TRUE(d.wait_until([&] { return accel->model().position() != accel_from; }, 15000));
    EXPECT_TRUE(d.wait_until([&] { return gyro->ring().position() != gyro_from; }, 15000));

    QAction* view = d.menu_item("Rovik 3D orientation view");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isEnabled());
    d.click_menu_item(view);
    EXPECT_TRUE(d.wait_until([&] { return d.window("Timu_3d_form") != nullptr; }, 15000));
    d.click_menu_item(view);
    EXPECT_TRUE(d.wait_until([&] { return d.window("Timu_3d_form") == nullptr; }, 15000));
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace

namespace {

// Every second, while a mobile beacon is selected on a modem's network, each IMU window that
// shows without the data it needs puts a hint on the map's messages panel: the raw-data hint
// for the accelerometer and the gyroscope charts, the orientation hint for the 3D view. The
// beacon's "IMU via modem" rows are devsim's defaults. The two kinds keep a line each.
TEST(journey, the_imu_windows_shown_without_their_data_hint_on_the_map_which_switch_to_enable) {
  const int rc = journey::run_program_with(imu_network(), [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    ASSERT_TRUE(d.wait_until([&] { return !d.device_button(7).isNull(); }, 30000));
    d.click_device(7);
    ASSERT_TRUE(d.wait_until([&] { return d.devices().selected_device() == d.device(7); }, 15000));
    vz::Tvodudoduz_graph_form* form = d.map_window();
    ASSERT_NE(form, nullptr);
    const auto hints_on_map = [&] {
      std::vector<std::string> out;
      for (const auto* m : form->info_messages_list().visible())
        if (m->text.starts_with("Enable 'Interfaces/IMU via modem/")) out.push_back(m->text);
      return out;
    };
    const auto hint_shown = [&](const std::string& text) {
      for (const std::string& h : hints_on_map())
        if (h == text) return true;
      return false;
    };
    // No IMU window shows yet: no hint.
    d.run_for(2500);
    EXPECT_TRUE(hints_on_map().empty()) << hints_on_map().front();

    struct window_case {
      const char* item;
      const char* window;
      std::string hint;
    };
    const window_case cases[] = {
        {"Accelerometer data", "Taccel_data_form", "Enable 'Interfaces/IMU via modem/Raw IMU data' to see accelerometer"},
        {"Gyroscope data", "Tgyro_data_form", "Enable 'Interfaces/IMU via modem/Raw IMU data' to see gyro"},
        {"Rovik 3D orientation view", "Timu_3d_form",
         "Enable 'Interfaces/IMU via modem/IMU fusion data' to see orientation"},
    };
    for (const window_case& c : cases) {
      SCOPED_TRACE(c.item);
      QAction* item = d.menu_item(c.item);
      ASSERT_NE(item, nullptr);
      ASSERT_TRUE(d.wait_until([&] { return item->isEnabled(); }, 15000));
      d.click_menu_item(item);
      ASSERT_TRUE(d.wait_until([&] { return d.window(c.window) != nullptr; }, 15000));
      EXPECT_TRUE(d.wait_until([&] { return hint_shown(c.hint); }, 15000))
          << (hints_on_map().empty() ? std::string("no hint") : hints_on_map().front());
      if (QWidget* w = d.window(c.window)) w->close();
      ASSERT_TRUE(d.wait_until([&] { return d.window(c.window) == nullptr; }, 15000));
      // The 3D view's item follows its window back to unticked.
      ASSERT_TRUE(d.wait_until([&] { return !item->isChecked(); }, 15000));
    }

    // The raw-data and the orientation hints keep a line each: with the accelerometer chart
    // and the 3D view both shown, both stand on the map at once.
    for (const window_case& c : {cases[0], cases[2]}) {
      d.click_menu_item(d.menu_item(c.item));
      ASSERT_TRUE(d.wait_until([&] { return d.window(c.window) != nullptr; }, 15000)) << c.item;
    }
    EXPECT_TRUE(d.wait_until([&] { return hint_shown(cases[0].hint) && hint_shown(cases[2].hint); }, 15000))
        << hints_on_map().size() << " hint(s), the first: "
        << (hints_on_map().empty() ? std::string("none") : hints_on_map().front());
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace

namespace {

// The time-reset timing window counts the beacon timing records the stream brings; the IMU
// post-processing timing window opens from the IMU log window's deep view and records the
// stages of a search started while it shows.
TEST(journey, timing_windows_take_stream_records_and_search_stages) {
  const int rc = journey::run_program_with(imu_network(), [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    d.start_stream();
    // The timing chart is an admin item.
    vz::set_interface_mode_value(2);
    vz::apply_interface_mode(2);
    QAction* item = d.menu_item("Time reset timings chart");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(d.wait_until([&] { return item->isEnabled() && item->isVisible(); }, 15000));
    d.click_menu_item(item);
    auto* tr = qobject_cast<vz::Ttr_timings_form*>(d.window("Ttr_timings_form"));
    ASSERT_NE(tr, nullptr);
    ASSERT_TRUE(d.wait_until([&] { return !d.map_item(7).isNull(); }, 30000));
    for (int i = 0; i < 5; ++i) {
      d.devsim_send("packet 1102");
      d.run_for(300);
    }
    EXPECT_TRUE(d.wait_until([&] { return tr->record_count() >= 3; }, 10000)) << tr->record_count();
    tr->close();

    d.click_menu_item(d.menu_item("Ultrasound+IMU sensor fusion post-processing"));
    auto* form = qobject_cast<vz::Timu_log_form*>(d.window("Timu_log_form"));
    ASSERT_NE(form, nullptr);
    for (QLineEdit* e : {form->start_max_search_edit, form->max_search_edit}) e->setText("10");
    for (QLineEdit* e : {form->start_best_search_edit, form->best_search_edit}) e->setText("1");
    form->timings_button->click();
    ASSERT_NE(d.window("Timu_timings_form"), nullptr);
    press(d, form->start_stop_record_button);
    ASSERT_TRUE(d.wait_until([&] { return form->samples().size() >= 150; }, 20000));
    press(d, form->start_stop_record_button);
    EXPECT_TRUE(form->timing_window_visible());
    ASSERT_TRUE(d.wait_until([&] { return form->search_stop_button->isEnabled(); }, 15000));
    press(d, form->search_stop_button);
    EXPECT_TRUE(form->stage_timings().enabled);
    ASSERT_TRUE(d.wait_until([&] { return !form->processing_active(); }, 120000));
    EXPECT_GT(form->stage_timing_store().write_position(), 0);
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace

namespace {

vz::Timu_3d_form* orientation_window() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* f = qobject_cast<vz::Timu_3d_form*>(w)) return f;
  return nullptr;
}

// Requests of the gyroscope data devsim took from the unit on the port so far.
int gyroscope_reads(journey::driver& d) {
  int n = 0;
  for (const char* address : {"0", "255"}) {
    const std::string line = d.sim().ask(std::string("asked ") + address + " 0806", "ASKED");
    n += std::atoi(line.substr(line.rfind(' ') + 1).c_str());
  }
  return n;
}

// A turning beacon (HW v2.7) on the port, selected: its gyroscope data feed the gyroscope
// chart, the Z angle and the 3D box, its state the magnetometer and accelerometer charts;
// the Turbo box asks for the gyroscope data more often.
TEST(journey, the_sensor_charts_follow_the_turning_beacon_on_the_port) {
  journey::run_options o;
  o.devsim_args = {"--type", "30", "--fw", "8.66.0", "--imu-motion", "0"};
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.device(0) && d.device(0)->active && d.device(0)->type_code == 30; }, 30000))
        << d.status_text(0).toStdString();
    ASSERT_TRUE(d.wait_until([&] { return !d.device_button(0).isNull(); }, 30000));
    d.click_device(0);
    ASSERT_TRUE(d.wait_until([&] { return d.devices().selected_device() == d.device(0); }, 15000));
    // Each window is waited for before the next item: on a loaded machine a click's window
    // may take longer to come than the next click.
    const std::pair<const char*, const char*> windows[] = {
        {"Gyroscope data", "Tgyro_data_form"},
        {"Compass data", "Tcompass_data_form"},
        {"Accelerometer data", "Taccel_data_form"}};
    for (const auto& [caption, name] : windows) {
      QAction* item = d.menu_item(caption);
      ASSERT_NE(item, nullptr) << caption;
      d.click_menu_item(item);
      ASSERT_TRUE(d.wait_until([&, name = name] { return d.window(name) && d.window(name)->isVisible(); }, 15000))
          << caption;
    }
    auto* gyro = qobject_cast<vz::Tgyro_data_form*>(d.window("Tgyro_data_form"));
    auto* compass = qobject_cast<vz::Tcompass_data_form*>(d.window("Tcompass_data_form"));
    auto* accel = qobject_cast<vz::Taccel_data_form*>(d.window("Taccel_data_form"));
    ASSERT_NE(gyro, nullptr);
    ASSERT_NE(compass, nullptr);
    ASSERT_NE(accel, nullptr);
    vz::Timu_3d_form* box = orientation_window();
    ASSERT_NE(box, nullptr);

    // devsim's rates: x = 100 + 10k, y = -200; its Z angle grows 1.5 degrees a read.
    ASSERT_TRUE(d.wait_until([&] { return gyro->ring().position() >= 5; }, 15000));
    const auto& g = gyro->ring().series();
    EXPECT_EQ(g[1][1], -200);
    EXPECT_GE(g[0][1], 100);
    EXPECT_TRUE(d.wait_until([&] { return gyro->gyro_ang_z_label->text() != "0.0"; }, 15000));
    EXPECT_TRUE(d.wait_until([&] { return box->angles().yaw != 0; }, 15000)) << "the 3D box turns";

    // The state: magnetometer (200.., -150, 400) and accelerometer (10.., -20, 1000.. mg).
    ASSERT_TRUE(d.wait_until([&] { return compass->ring().position() >= 2; }, 15000));
    EXPECT_EQ(compass->ring().series()[2][0], 400);
    ASSERT_TRUE(d.wait_until([&] { return accel->model().position() >= 2; }, 15000));
    if (testsupport::doc_pictures_wanted()) {
      d.run_for(8000);  // the charts fill further
      testsupport::save_doc_picture_grid({gyro, accel, compass, box}, 2, "imu_charts_from_devices.png");
    }

    // Turbo: more gyroscope reads in the same time than without it.
    gyro->turbo_check->setChecked(false);
    d.run_for(300);
    int from = gyroscope_reads(d);
    d.run_for(2500);
    const int without = gyroscope_reads(d) - from;
    gyro->turbo_check->setChecked(true);
    d.run_for(300);
    from = gyroscope_reads(d);
    d.run_for(2500);
    const int with = gyroscope_reads(d) - from;
    EXPECT_GT(without, 0);
    EXPECT_GT(with, without);

    // Closed, the chart asks for nothing more.
    gyro->close();
    d.run_for(500);
    from = gyroscope_reads(d);
    d.run_for(1500);
    EXPECT_EQ(gyroscope_reads(d), from);
  });
  EXPECT_EQ(rc, 0);
}

// A LIDARs unit behind the modem: its first three distances reach the gyroscope chart, the
// second as 0 (its status is not 0).
TEST(journey, a_lidars_units_distances_reach_the_gyroscope_chart) {
  journey::run_options o;
  o.devsim_args = {"--type", "48", "--fw", "8.66.0", "--device", "9:55:8.66.0", "--imu-motion", "9"};
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    QAction* item = d.menu_item("Gyroscope data");
    ASSERT_NE(item, nullptr);
    d.click_menu_item(item);
    auto* gyro = qobject_cast<vz::Tgyro_data_form*>(d.window("Tgyro_data_form"));
    ASSERT_NE(gyro, nullptr);
    ASSERT_TRUE(d.wait_until([&] { return gyro->ring().position() >= 2; }, 30000));
    const auto& g = gyro->ring().series();
    EXPECT_GE(g[0][0], 500);
    EXPECT_LT(g[0][0], 510);
    EXPECT_EQ(g[1][0], 0);
    EXPECT_GE(g[2][0], 520);
  });
  EXPECT_EQ(rc, 0);
}

// A Kubrel-2 robot's extended record from the selected mobile beacon that carries it: its
// raw gyroscope triple reaches the gyroscope chart, its accelerometer the accelerometer chart,
// and its level the angle lock of the mobile beacon the robot's settings name.
TEST(journey, the_selected_kubrel2_robots_imu_reaches_the_charts) {
  journey::run_options o;
  o.devsim_args = {"--type", "48", "--fw", "8.66.0", "--device", "20:57:8.66.0"};
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    ASSERT_TRUE(d.wait_until([&] { return d.device(20) && d.device(20)->active; }, 30000));
    d.devices().set_selected_device(d.device(20));
    ASSERT_TRUE(d.wait_until([&] { return d.devices().selected_device() == d.device(20); }, 15000));
    for (const char* caption : {"Gyroscope data", "Accelerometer data"}) {
      QAction* item = d.menu_item(caption);
      ASSERT_NE(item, nullptr) << caption;
      d.click_menu_item(item);
    }
    auto* gyro = qobject_cast<vz::Tgyro_data_form*>(d.window("Tgyro_data_form"));
    auto* accel = qobject_cast<vz::Taccel_data_form*>(d.window("Taccel_data_form"));
    ASSERT_NE(gyro, nullptr);
    ASSERT_NE(accel, nullptr);
    // The robot carries mobile beacon 21: its angle lock takes the robot's level (37).
    vz::trobot_vodudoduz_parameters_robot* robot = d.devices().robot_by_address(20);
    ASSERT_NE(robot, nullptr);
    ASSERT_NE(robot->rows.address_of_rovik_on_robot, nullptr);
    robot->rows.address_of_rovik_on_robot->set_value(21);
    const int32_t gyro_from = gyro->ring().position(), accel_from = accel->model().position();
    // Gyroscope (440, -220, 16), accelerometer (11, 12, 13) counts.
    d.devsim_send("payload 20 23310B000C000D00B80124FF100001090608000000000000000000000000000000E204320F01250000000000000000");
    ASSERT_TRUE(d.wait_until([&] { return gyro->ring().position() != gyro_from; }, 15000));
    const auto& g = gyro->ring().series();
    EXPECT_EQ(g[0][size_t(gyro_from)], 440);
    EXPECT_EQ(g[1][size_t(gyro_from)], -220);
    EXPECT_EQ(g[2][size_t(gyro_from)], 16);
    EXPECT_TRUE(d.wait_until([&] { return accel->model().position() != accel_from; }, 15000));
    EXPECT_EQ(d.device(21)->angle_lock.level, 37);
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
