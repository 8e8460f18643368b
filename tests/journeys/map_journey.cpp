// The stream switched on: the mobile beacons move on the map and leave tracks; then every
// kind of map item and every device button is clicked with the left and the right button,
// and each popup that opens is closed again. The watchdog fails the run if a click freezes
// the GUI thread.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>

#include "app/shell/main_window_links.h"
#include "app/widgets/file_dialogs.h"
#include "base/messages/messages_list.h"
#include "base/queue/async_queue_db.h"
#include "base/state/global_state.h"
#include "base/util/mono_clock.h"
#include "base/util/switches.h"
#include "base/util/type_name.h"
#include "devices/blocks/network_blocks.h"
#include "devices/params/specialised_rows.h"
#include "devices/records/device_record.h"
#include "devices/requests/modem_requests.h"
#include "journeys/journey.h"
#include "journeys/waiting.h"
#include "live/curves/track_curves.h"
#include "map/assistant/abm_assistant.h"
#include "map/data/map_project_file.h"
#include "map/data/submap_model.h"
#include "map/tools/load_map_form.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "map/view/track_dots.h"
#include "map/window/map_window.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The devices of the stream journeys: two beacons, two mobile beacons. devsim streams the
// positions of its first mobile beacon walking a circle, and the stationary beacons' places.
journey::run_options stream_network() {
  journey::run_options o;
  o.devsim_args = {"--type", "48", "--fw", "8.66.0", "--device", "3:56:8.66.0", "--device", "4:56:8.66.0",
                   "--device", "7:57:8.66.0", "--device", "8:57:8.66.0", "--stream", "positions,beacons,telemetry"};
  return o;
}

// The stationary beacons stand on the map only as members of a submap: the two of the
// network make submap 1, applied to the modem as the map window's Apply sends a new submap.
void beacons_in_a_submap(journey::driver& d) {
  ASSERT_TRUE(d.wait_until([&] { return d.device(3) && d.device(3)->active && d.device(4) && d.device(4)->active; }, 30000));
  if (vz::main_submaps().find_submap(1)) return;
  vz::tsubmap* s = vz::main_submaps().add_submap(1, false);
  ASSERT_NE(s, nullptr);
  s->add_beacon(3);
  s->add_beacon(4);
  s->read_pending = false;
  vz::trobot_vodudoduz_parameters& zero = *d.device(0);
  vz::apply_map_changes(zero);
  vz::write_devices_submaps_mask(zero);
}

// Starts the stream with the map window's button and waits for a mobile beacon's first fix.
void stream_on(journey::driver& d) {
  ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
  beacons_in_a_submap(d);
  d.start_stream();
}

// Where the device's item stands on the map (not where the view puts it on the screen: the
// view fits and zooms by itself, and moves every item's pixel while doing so).
vz::tvector_3d map_place(int address) {
  vz::trobot_map_view* view = vz::current_map_view();
  vz::tdrawitem_ultrasound_beacon_calc* item = view ? view->find_device_item(address) : nullptr;
  return item ? item->map_position() : vz::tvector_3d{};
}

// Whether the mobile beacon's item is drawn and stands elsewhere on the map than `from`.
bool moved_from(journey::driver& d, int address, const vz::tvector_3d& from) {
  const vz::tvector_3d now = map_place(address);
  return !d.map_item(address).isNull() && (now.x != from.x || now.y != from.y);
}

// What the program knows of a device that stopped moving, for the failure's message.
std::string device_story(journey::driver& d, int address) {
  std::ostringstream out;
  const QPoint at = d.map_item(address);
  out << "device " << address << " at " << at.x() << "," << at.y();
  if (const vz::trobot_vodudoduz_parameters* r = d.device(address))
    out << "; record active " << r->active << " sleeping " << r->sleeping << " wake countdown " << r->wake_countdown;
  if (vz::Tvodudoduz_graph_form* f = d.map_window())
    out << "; stream capture " << f->stream_capture_on() << " frozen " << f->freeze().frozen();
  if (vz::trobot_map_view* view = vz::current_map_view())
    if (vz::tdrawitem_ultrasound_beacon_calc* item = view->find_device_item(address))
      out << "; item drawn " << item->drawn_in_frame << " hidden " << item->position_hidden << " at "
          << item->map_position().x << "," << item->map_position().y << ", last fix "
          << vz::mono_now() - item->last_update_time << " s ago";
  // With stream capture off the positions come from device 0's polled packs.
  if (vz::trobot_vodudoduz_parameters* zero = d.device(0))
    if (auto* pack = zero->find_request<vz::trobot_async_read_devices_coordinates_pack>())
      out << "; position pack queued " << pack->is_queued() << ", last answered "
          << vz::mono_now() - pack->last_success << " s ago";
  out << "; request queue:";
  for (vz::tasync_item* item : vz::get_async_queue()->items()) {
    out << " " << vz::short_type_name(typeid(*item));
    if (auto* m = dynamic_cast<vz::trobot_async_any_modbus_item*>(item); m && m->device) out << "@" << m->device->address;
    if (item->started) out << " (started)";
  }
  const auto& lines = d.messages_seen();
  for (size_t i = lines.size() > 8 ? lines.size() - 8 : 0; i < lines.size(); ++i)
    out << "\n  message at " << lines[i].first << " ms: " << lines[i].second.toStdString();
  return out.str();
}

TEST(journey, streamed_mobile_beacons_move_on_the_map_with_tracks) {
  const int rc = journey::run_program_with(stream_network(), [&](journey::driver& d) {
    stream_on(d);
    for (int address : {7}) {
      EXPECT_TRUE(d.wait_until([&] { return !d.map_item(address).isNull(); }, 30000)) << "mobile beacon " << address;
      const vz::tvector_3d first = map_place(address);
      EXPECT_TRUE(d.wait_until([&] { return moved_from(d, address, first); }, 15000))
          << "mobile beacon " << address << " stays at " << first.x << "," << first.y;
    }
    vz::tdrawitem_dotted_path* track = vz::current_map_view()->track_path(0);
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(d.wait_until([&] { return track->record_count() >= 10; }, 15000))
        << "track dots: " << track->record_count();
    for (int address : {3, 4})
      EXPECT_TRUE(d.wait_until([&] { return !d.map_item(address).isNull(); }, 15000)) << "beacon " << address << " on the map";
  });
  EXPECT_EQ(rc, 0);
}

// The mobile beacons stream positions but no own fixes and no modem clock (devsim's stream):
// neither the status bar's clock nor its rovik rate says that no data comes from them.
TEST(journey, streaming_mobile_beacons_are_not_told_as_sending_no_data) {
  const int rc = journey::run_program_with(stream_network(), [&](journey::driver& d) {
    stream_on(d);
    ASSERT_TRUE(d.wait_until([&] { return !d.map_item(7).isNull(); }, 30000)) << device_story(d, 7);
    // Both panels are refreshed by the status bar's clock beat.
    auto told = [&] { return d.status_text(1) + " | " + d.status_text(5); };
    EXPECT_TRUE(d.wait_until([&] { return !told().contains("no data"); }, 5000)) << told().toStdString();
    d.run_for(1500);
    EXPECT_FALSE(told().contains("no data")) << told().toStdString();
  });
  EXPECT_EQ(rc, 0);
}

// Without a stream the map still places the mobile beacons: device 0's position packs, which
// the program polls, carry where devsim's mobile beacon walks.
TEST(journey, mobile_beacons_move_on_the_map_from_the_polled_position_packs) {
  journey::run_options o = stream_network();
  o.devsim_args.resize(o.devsim_args.size() - 2);  // no --stream
  o.devsim_args << "--pack-positions";
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    vz::Tvodudoduz_graph_form* form = d.map_window();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->stream_capture_on());
    EXPECT_TRUE(d.wait_until([&] { return !d.map_item(7).isNull(); }, 30000)) << device_story(d, 7);
    const vz::tvector_3d first = map_place(7);
    EXPECT_TRUE(d.wait_until([&] { return moved_from(d, 7, first); }, 15000)) << device_story(d, 7);
  });
  EXPECT_EQ(rc, 0);
}

TEST(journey, every_map_item_and_device_button_takes_left_and_right_clicks) {
  const int rc = journey::run_program_with(stream_network(), [&](journey::driver& d) {
    stream_on(d);
    EXPECT_TRUE(d.wait_until([&] { return !d.map_item(7).isNull() && !d.map_item(3).isNull(); }, 30000));
    // A popup that opens stands for 300 ms before the dialog closer closes it.
    d.close_dialogs_after(300);
    int popups = 0;
    auto count_popup = [&] {
      if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) ++popups;
    };
    // Each kind on the map: a stationary beacon, a mobile beacon, and the empty map.
    for (int address : {3, 7}) {
      for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
        const size_t closed = d.closed_dialogs().size();
        const QPoint at = d.map_item(address);
        ASSERT_FALSE(at.isNull()) << "device " << address << " left the map";
        d.click_map(at, b);
        count_popup();
        d.wait_until([&] { return !QApplication::activePopupWidget() && !QApplication::activeModalWidget(); }, 5000);
        if (d.closed_dialogs().size() > closed) ++popups;
      }
    }
    EXPECT_GT(popups, 0) << "no map item opened its popup";
    const QPoint empty(5, d.map_image()->height() / 2);
    d.click_map(empty, Qt::RightButton);
    d.click_map(empty, Qt::LeftButton);
    // Every device button: left, right and double click.
    for (int address : {0, 3, 4, 7, 8}) {
      EXPECT_TRUE(d.wait_until([&] { return !d.device_button(address).isNull(); }, 10000)) << "button " << address;
      for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
        d.click_device(address, b);
        d.wait_until([&] { return !QApplication::activePopupWidget() && !QApplication::activeModalWidget(); }, 5000);
      }
      d.click_device(address, Qt::LeftButton, true);
      d.wait_until([&] { return !QApplication::activePopupWidget() && !QApplication::activeModalWidget(); }, 5000);
    }
    // A double click on a device button wakes the device and switches stream capture off;
    // from then on positions come only from device 0's polled packs, which devsim sends
    // empty here (no --pack-positions), so the beacon stands still. The map draws the stream again once the capture
    // is switched back on.
    vz::Tvodudoduz_graph_form* form = d.map_window();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->stream_capture_on()) << "the double clicks left stream capture on";
    if (!form->stream_capture_on()) d.start_stream();
    const vz::tvector_3d before = map_place(7);
    EXPECT_TRUE(d.wait_until([&] { return moved_from(d, 7, before); }, 15000)) << device_story(d, 7);
  });
  EXPECT_EQ(rc, 0);
}


// Bit 7 of the control word in the last router block devsim's modem took, -1 when it took
// none ("<address>:5000:<hex>" among devsim's writes; bits 0..7 are the block's byte 28).
int last_router_triple_cases(const std::string& writes) {
  const std::string head = " 255:5000:";
  const size_t at = writes.rfind(head);
  if (at == std::string::npos) return -1;
  const size_t byte28 = at + head.size() + 28 * 2;
  if (byte28 + 2 > writes.size()) return -1;
  return (std::stoi(writes.substr(byte28, 2), nullptr, 16) >> 7) & 1;
}

// "Cases of triples coordinates" (an administrator's item of the Tools menu) is a switch the
// modem keeps for every station: each click goes to the modem in its router block, and the
// item's check shows the switch.
TEST(journey, the_triple_cases_item_goes_to_the_modem_in_its_router_block) {
  const int rc = journey::run_program_with({}, [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.device(0) && d.device(0)->router_read; }, 30000)) << "the router block read";
    vz::set_interface_mode_value(2);
    vz::apply_interface_mode(2);
    QAction* item = d.menu_item("Cases of triples coordinates");
    ASSERT_NE(item, nullptr);
    for (const int expected : {1, 0}) {
      SCOPED_TRACE(expected);
      EXPECT_TRUE(d.click_menu_item(item));
      EXPECT_EQ(vz::triple_cases(), expected == 1);
      EXPECT_EQ(item->isChecked(), expected == 1);
      EXPECT_TRUE(d.wait_until([&] { return last_router_triple_cases(d.devsim_writes()) == expected; }, 10000))
          << "devsim: " << d.devsim_writes() << "; the write's refusal: \"" << vz::router_write_refusal() << "\"";
    }
    vz::set_interface_mode_value(0);
    vz::apply_interface_mode(0);
  });
  EXPECT_EQ(rc, 0);
}

// The map's position rules on the running program's streamed positions: with device 0's
// tracking quality threshold above what devsim's quality records say and "High quality
// dots only", the mobile beacon is hidden and its track stops; at threshold 0 it shows and
// the track grows again. A hold set on the beacon keeps its item where it was until the
// hold has passed.
TEST(journey, the_quality_threshold_and_the_hold_decide_what_the_streamed_beacon_draws) {
  journey::run_options o = stream_network();
  o.devsim_args.back() = "positions,beacons,quality";
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    stream_on(d);
    ASSERT_TRUE(d.wait_until([&] { return !d.map_item(7).isNull(); }, 30000));
    vz::trobot_vodudoduz_parameters* zero = d.device(0);
    ASSERT_NE(zero, nullptr);
    ASSERT_NE(zero->rows.tracking_quality_threshold, nullptr);
    ASSERT_NE(zero->rows.track_show_mode, nullptr);
    vz::trobot_map_view* view = vz::current_map_view();
    vz::tdrawitem_ultrasound_beacon_calc* item = view->find_device_item(7);
    vz::tdrawitem_dotted_path* track = view->track_path(0);
    ASSERT_TRUE(item && track);

    // devsim's quality records say 80 to 99 per cent.
    zero->rows.tracking_quality_threshold->set_value(100);
    zero->rows.track_show_mode->set_value(1);
    EXPECT_TRUE(d.wait_until([&] { return item->position_hidden; }, 5000)) << "a weak fix still shows its beacon";
    const size_t weak_from = track->record_count();
    d.run_for(1500);
    EXPECT_EQ(track->record_count(), weak_from) << "weak fixes left dots";

    zero->rows.tracking_quality_threshold->set_value(0);
    EXPECT_TRUE(d.wait_until([&] { return !item->position_hidden && track->record_count() > weak_from + 2; }, 8000))
        << "dots " << track->record_count() << " from " << weak_from;

    const vz::tvector_3d held = item->map_position();
    d.device(7)->tracking_hold_until = vz::messages_clock()() + 2.0 / 86400;
    d.run_for(1000);
    EXPECT_EQ(item->map_position().x, held.x) << "the hold let the beacon move";
    EXPECT_EQ(item->map_position().y, held.y);
    EXPECT_TRUE(d.wait_until([&] { const vz::tvector_3d p = item->map_position(); return p.x != held.x || p.y != held.y; }, 5000))
        << "the beacon stays after its hold";
  });
  EXPECT_EQ(rc, 0);
}

// A larger site whose modem holds its map: 40 beacons in ten submaps of four, their list
// streamed as three packets of at most 16 beacons in turn. Every beacon comes on the map at
// the place the stream gives it, not only those of one packet, and the map read from the
// modem holds each beacon once.
TEST(journey, every_beacon_of_a_mapped_network_stands_on_the_map_where_the_stream_places_it) {
  constexpr int kFirst = 2, kBeacons = 40;
  journey::run_options o;
  o.devsim_args = {"--type", "48", "--fw", "8.66.0"};
  for (int a = kFirst; a < kFirst + kBeacons; ++a) o.devsim_args << "--device" << QString("%1:56:8.66.0").arg(a);
  o.devsim_args << "--device" << "250:57:8.66.0" << "--device" << "251:57:8.66.0" << "--submaps"
                << "--stream" << "positions,beacons,telemetry";
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 60000));
    const auto members = [] {
      std::vector<int> seen(256, 0);
      for (int32_t i = 0; i < vz::main_submaps().count(); ++i)
        for (const vz::tsubmap_member& m : vz::main_submaps().at(i)->members()) ++seen[m.address];
      return seen;
    };
    const auto all_members = [&] {
      const std::vector<int> seen = members();
      for (int a = kFirst; a < kFirst + kBeacons; ++a)
        if (seen[size_t(a)] != 1) return false;
      return true;
    };
    EXPECT_TRUE(d.wait_until(all_members, 60000)) << "submaps read from the modem: " << vz::main_submaps().count();
    d.start_stream();
    const auto missing = [&] {
      std::string out;
      for (int a = kFirst; a < kFirst + kBeacons; ++a)
        if (d.map_item(a).isNull()) out += " " + std::to_string(a);
      return out;
    };
    EXPECT_TRUE(d.wait_until([&] { return missing().empty(); }, 60000)) << "beacons not on the map:" << missing();
    // The stream's places: the room's corners and wall middles first, then a 16 x 16 lattice.
    const vz::tvector_3d corner = map_place(kFirst + 2), lattice = map_place(kFirst + 8);
    EXPECT_NEAR(corner.x, 8.0, 0.01);
    EXPECT_NEAR(corner.y, 6.0, 0.01);
    EXPECT_NEAR(lattice.x, 0.25, 0.01);
    EXPECT_NEAR(lattice.y, 0.18, 0.01);
  });
  EXPECT_EQ(rc, 0);
}

// The writes a map load makes: the modem's router and control blocks and the beacons'
// settings (the program writes other blocks of the modem on its own meanwhile: its floors
// table, its clock).
int writes_kept(const std::string& writes_line) {
  std::istringstream in(writes_line);
  std::string word;
  int n = 0;
  while (in >> word)
    for (const char* head : {"255:5000:", "255:1201:", "3:", "4:", "7:"})
      if (word.rfind(head, 0) == 0) ++n;
  return n;
}

// The network's devices ready and its two beacons in a submap (a map's beacons are those of
// its submaps), the map saved to a file.
void save_a_map_of_the_submap(journey::driver& d, std::string& file) {
  ASSERT_TRUE(d.wait_until([&] { return d.device_ready(3) && d.device_ready(4) && d.device_ready(7); }, 30000));
  beacons_in_a_submap(d);
  file = vz::map_saver().save_map(false, "journey", 0);
  ASSERT_FALSE(file.empty());
}

// "Load map" pressed and the file chosen in its dialog: the loading window stands at its
// selection step.
void open_loading_window(journey::driver& d, const std::string& file, vz::Tload_map_form*& wizard) {
  auto* load_button = d.map_window()->findChild<QAbstractButton*>("load_map_button");
  ASSERT_NE(load_button, nullptr);
  bool answered = false;
  d.answer_file_dialog(file, answered);
  d.click(load_button, load_button->rect().center());
  ASSERT_TRUE(answered) << "no file dialog came up";
  wizard = dynamic_cast<vz::Tload_map_form*>(d.window("load_map_form"));
  ASSERT_NE(wizard, nullptr);
  ASSERT_TRUE(d.wait_until([&] { return wizard->stage() == vz::Tload_map_form::select; }, 10000))
      << wizard->status_text();
}

// The loading window's end after a load every write of which the devices confirmed.
bool says_every_write_confirmed(const std::string& status) {
  return std::regex_match(status, std::regex("Map was loaded: ([1-9][0-9]*) of \\1 writes to the devices confirmed"));
}

// The map loading window's "New" load asks "Erase map in modem?" before anything goes out: a
// "No" leaves devsim's write log as it was and the window says nothing was written; a "Yes"
// erases, loads, and the end says how many of the writes the devices confirmed.
TEST(journey, a_new_map_load_asks_before_it_writes_and_says_what_it_wrote) {
  const int rc = journey::run_program_with({}, [](journey::driver& d) {
    std::string file;
    save_a_map_of_the_submap(d, file);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    vz::Tload_map_form* wizard = nullptr;
    open_loading_window(d, file, wizard);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    auto* next = wizard->findChild<QPushButton*>("next_button");

    // The question stands for a while (the periodic checks run under it) before the answer.
    d.close_dialogs_after(60000);
    struct answer_state {
      bool asked = false;
      std::string writes_when_answered;
    };
    auto answer_with = [&](QMessageBox::StandardButton button, answer_state& st) {
      auto* poll = new QTimer(d.main());
      auto since = std::make_shared<qint64>(-1);
      QObject::connect(poll, &QTimer::timeout, [&, poll, since, button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->text() != "Erase map in modem?") return;
        if (*since < 0) *since = d.clock_ms();
        if (d.clock_ms() - *since < 2000) return;
        st.asked = true;
        st.writes_when_answered = d.devsim_writes();
        poll->deleteLater();
        box->button(button)->click();
      });
      poll->start(100);
    };

    // The submap's own writes (its router block among them) have gone out.
    std::string before = d.devsim_writes();
    for (int quiet = 0; quiet < 4;) {
      d.run_for(1000);
      const std::string now = d.devsim_writes();
      quiet = now.size() == before.size() ? quiet + 1 : 0;
      before = now;
    }
    answer_state no;
    answer_with(QMessageBox::No, no);
    d.click(next, next->rect().center());
    ASSERT_TRUE(no.asked) << "no question came up";
    EXPECT_EQ(writes_kept(no.writes_when_answered), writes_kept(before))
        << "written before the answer: " << no.writes_when_answered;
    d.run_for(3000);
    EXPECT_EQ(writes_kept(d.devsim_writes()), writes_kept(before)) << "written after No: " << d.devsim_writes();
    EXPECT_EQ(wizard->stage(), vz::Tload_map_form::select);
    EXPECT_NE(wizard->status_text().find("nothing was written"), std::string::npos) << wizard->status_text();
    EXPECT_TRUE(next->isEnabled());

    before = d.devsim_writes();
    answer_state yes;
    answer_with(QMessageBox::Yes, yes);
    d.click(next, next->rect().center());
    ASSERT_TRUE(yes.asked);
    EXPECT_EQ(writes_kept(yes.writes_when_answered), writes_kept(before))
        << "written before the answer: " << yes.writes_when_answered;
    d.close_dialogs_after(400);
    EXPECT_TRUE(d.wait_until([&] { return wizard->stage() == vz::Tload_map_form::loaded; }, 60000))
        << wizard->status_text();
    EXPECT_TRUE(says_every_write_confirmed(wizard->status_text())) << wizard->status_text();
    EXPECT_GT(writes_kept(d.devsim_writes()), writes_kept(before)) << d.devsim_writes();
    auto* ok = wizard->findChild<QPushButton*>("ok_button");
    d.click(ok, ok->rect().center());
  });
  EXPECT_EQ(rc, 0);
}

// The toolkit's file dialog keeps its state (the last folder, the history) in the user's
// QtProject.conf, and writes it with a flush to the disk whenever a dialog goes: on the GUI
// thread, at every file question. The program's questions share one dialog that writes it
// once, at the program's end. Meanwhile a question with no folder of its own opens where the
// last one ended with an empty name box, and the state written at the end holds that folder
// for the next run.
TEST(journey, file_questions_leave_the_dialog_state_to_the_programs_end_and_open_where_the_last_ended) {
  std::string state, folder;
  journey::run_options o;
  o.after_end = [&] {
    ASSERT_TRUE(fs::exists(state)) << "the dialog state was not written at the end";
    const std::string text = testsupport::read_file(state);
    EXPECT_NE(text.find("lastVisited=" +
                        QUrl::fromLocalFile(QString::fromStdString(folder)).toString().toStdString()),
              std::string::npos)
        << text;
  };
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    state = std::string(std::getenv("XDG_CONFIG_HOME")) + "/QtProject.conf";
    std::string file;
    save_a_map_of_the_submap(d, file);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    folder = fs::path(file).parent_path().string();
    vz::Tload_map_form* wizard = nullptr;
    open_loading_window(d, file, wizard);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    wizard->close();
    EXPECT_FALSE(fs::exists(state)) << "the dialog's closing wrote its state on the GUI thread";

    // The answerer checks that the dialog opens in the map folder.
    QString name_box = "(no dialog)";
    QTimer::singleShot(0, d.main(), [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (auto* edit = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr)
        name_box = edit->text();
    });
    bool answered = false;
    d.answer_file_dialog(file, answered);
    const QString chosen = vz::open_file_name(d.main(), "Open", {}, {});
    EXPECT_TRUE(answered);
    EXPECT_EQ(chosen.toStdString(), file);
    EXPECT_EQ(name_box.toStdString(), "") << "the last question's name stayed in the box";
    EXPECT_FALSE(fs::exists(state)) << "the dialog's closing wrote its state on the GUI thread";
  });
  EXPECT_EQ(rc, 0);
}

// The modem's map erases devsim kept: the misc command register with the code 06 and its
// complement after the 4-byte guard.
int modem_erases(const std::string& writes_line) {
  std::istringstream in(writes_line);
  std::string word;
  int n = 0;
  while (in >> word)
    if (word.rfind("255:B007:", 0) == 0 && word.size() >= 9 + 12 && word.substr(9 + 8, 4) == "06F9") ++n;
  return n;
}

// Picks the item as the operator does: a click opens the box's list, a click on the item
// takes it.
void choose_in_combo(journey::driver& d, QComboBox* combo, const QString& text) {
  const int index = combo->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  d.click(combo, combo->rect().center());
  ASSERT_TRUE(d.wait_until([&] { return combo->view()->isVisible(); }, 10000)) << "the list did not open";
  QAbstractItemView* list = combo->view();
  d.click(list->viewport(), list->visualRect(combo->model()->index(index, 0)).center());
  ASSERT_TRUE(d.wait_until([&] { return !list->isVisible() && combo->currentIndex() == index; }, 10000))
      << "chosen " << combo->currentText().toStdString();
}

// The load mode beside "Load map" decides what the load does to the modem's map: "Merge"
// writes the file on top of it with no question and no erase; "New" asks "Erase map in
// modem?" and erases it before the load. Both end loaded with every write confirmed.
TEST(journey, the_load_mode_decides_whether_a_map_load_erases_the_modems_map_first) {
  const int rc = journey::run_program_with({}, [](journey::driver& d) {
    std::string file;
    save_a_map_of_the_submap(d, file);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    QWidget* right_end = d.map_window()->findChild<QWidget*>("gdb_panel_rightdown");
    auto* mode = d.map_window()->findChild<QComboBox*>("load_map_option_combo");
    ASSERT_TRUE(right_end && mode);
    EXPECT_EQ(mode->parentWidget(), right_end);
    EXPECT_TRUE(mode->isVisible());
    EXPECT_EQ(mode->currentText(), "New") << "a new window starts on another mode";
    EXPECT_EQ(mode->toolTip(), "Load map mode - click to switch: New (replace the map) / Merge (add to it)");

    // Every "Erase map in modem?" is counted and answered "Yes" once it has stood a moment;
    // the driver leaves it to the journey (a loaded machine may be slow to answer).
    d.close_dialogs_after(20000);
    int questions = 0;
    auto* poll = new QTimer(d.main());
    auto since = std::make_shared<qint64>(-1);
    QObject::connect(poll, &QTimer::timeout, [&, since] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box->text() != "Erase map in modem?") return;
      if (*since < 0) *since = d.clock_ms();
      if (d.clock_ms() - *since < 500) return;
      *since = -1;
      ++questions;
      box->button(QMessageBox::Yes)->click();
    });
    poll->start(100);

    const struct {
      const char* mode;
      int questions, erases;
    } cases[] = {{"Merge", 0, 0}, {"New", 1, 1}, {"Merge", 0, 0}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.mode);
      choose_in_combo(d, mode, c.mode);
      const int questions_before = questions;
      const std::string writes_before = d.devsim_writes();
      vz::Tload_map_form* wizard = nullptr;
      open_loading_window(d, file, wizard);
      ASSERT_FALSE(::testing::Test::HasFatalFailure());
      auto* next = wizard->findChild<QPushButton*>("next_button");
      d.click(next, next->rect().center());
      EXPECT_TRUE(d.wait_until([&] { return wizard->stage() == vz::Tload_map_form::loaded; }, 60000))
          << wizard->status_text();
      EXPECT_TRUE(says_every_write_confirmed(wizard->status_text())) << wizard->status_text();
      EXPECT_EQ(questions - questions_before, c.questions);
      const std::string writes = d.devsim_writes();
      EXPECT_EQ(modem_erases(writes) - modem_erases(writes_before), c.erases) << writes;
      EXPECT_GT(writes_kept(writes), writes_kept(writes_before)) << "the load wrote nothing";
      auto* ok = wizard->findChild<QPushButton*>("ok_button");
      d.click(ok, ok->rect().center());
      ASSERT_TRUE(d.wait_until([&] { return !wizard->isVisible(); }, 10000));
    }
    poll->stop();
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace

// The distance table of the current submap shows over the live network; a played track
// (player mode) and the open map-build assistant each take it off the map, the player's
// end brings it back.
TEST(journey, the_distance_table_is_left_out_in_player_mode_and_with_the_assistant_open) {
  journey::run_options o = stream_network();
  o.settings_lines = {"view_advanced= 1"};  // the advanced view's toolbar holds the player cell
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    stream_on(d);
    vz::Tvodudoduz_graph_form* form = d.map_window();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(d.wait_until([&] { return !d.map_item(7).isNull(); }, 30000)) << "the mobile beacon streams";
    // The modem reports no submaps: each read of its mask takes the map's away, so the
    // journey keeps submap 1 selected while it waits.
    const auto shown = [&] {
      vz::tsubmaps_list& list = vz::main_submaps();
      if (!list.find_submap(1)) {
        vz::tsubmap* s = list.add_submap(1, false);
        s->add_beacon(3);
        s->add_beacon(4);
      }
      if (list.current_submap() != list.find_submap(1)) list.select_submap(list.find_submap(1));
      form->repaint_requested = true;
      return form->tables().distance_shown;
    };
    // devsim streams no fused frames: two of the mobile beacon's, as the stream's logger
    // records them, give the player a track to play.
    for (int64_t t : {1000, 1020}) vz::track_curve_record_frame(7, t, 1.0, 2.0, 0, 0, 0, 0);
    ASSERT_GE(vz::track_curve_first_device(), 0) << "a track to play";
    vz::toolbar_player_cells& player = *form->links().player_cells;
    struct step {
      const char* name;
      std::function<void()> act;
      std::function<bool()> done;
      bool table_shown;
    };
    const step steps[] = {
        {"live network", [] {}, [] { return true; }, true},
        {"player mode", [&] { d.press_cell(vz::toolbar_cell::player, "Player"); }, [&] { return player.player_mode(); }, false},
        {"player left", [&] { d.press_cell(vz::toolbar_cell::player, "Player"); }, [&] { return !player.player_mode(); }, true},
        {"assistant open", [] { vz::window_links().open_window.at("map_simulator_item")(); },
         [] { return vz::auto_map_build_visible(); }, false},
    };
    for (const step& s : steps) {
      s.act();
      ASSERT_TRUE(d.wait_until(s.done, 10000)) << s.name;
      EXPECT_TRUE(d.wait_until([&] { return shown() == s.table_shown; }, 10000))
          << s.name << ": the table " << (s.table_shown ? "is not shown" : "still shows");
    }
  });
  EXPECT_EQ(rc, 0);
}
