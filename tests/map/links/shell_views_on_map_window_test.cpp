// The shell's joins to the real map window, offscreen: a hooked button's " - pressed" line
// in the information list and its box, the bench banner over the messages panel, the
// hand-over's notices in their own slot and its switch hint withdrawn; and the hand-over's
// view of the device list against the simulated network (the beacons it waits for, the
// system wake-up reaching the modem, when a woken device counts as ready).
#include "map/links/shell_views_on_map_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "app/widgets/messages_panel.h"
#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "base/util/program_folder.h"
#include "devices/blocks/network_fixture.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/requests/modem_requests.h"
#include "live/stream/fix_rate.h"
#include "live/stream/live_clock.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"
#include "support/doc_picture.h"
#include "support/fake_clock.h"
#include "tests/map/window/offscreen_form.h"
#include "tools/devsim/firmware_target.h"

using namespace vz;

namespace {

Tvodudoduz_graph_form* g_form = nullptr;
Tvodudoduz_graph_form* current_form() { return g_form; }

bool has_line(const message_list_box& box, const std::string& text) {
  for (int i = 0; i < box.line_count(); ++i)
    if (box.line(i).toStdString() == text) return true;
  return false;
}

bool has_text(const tmessages_list& list, const std::string& text) {
  const auto& items = list.visible();
  return std::any_of(items.begin(), items.end(), [&](const tmessages_list_item* i) { return i->text == text; });
}

class shell_views_on_map_window_test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gparams();
    if (string_entry_count() == 0) build_string_table();  // the window's captions
    form = maptest::offscreen_form(view, map_window_links{});
    g_form = form.get();
  }
  void TearDown() override {
    g_form = nullptr;
    form.reset();
    gparams() = saved_;
  }
  // The hint label the map shows, when it shows one.
  std::string shown_hint() {
    for (QLabel* l : form->findChildren<QLabel*>())
      if (l->windowFlags() & Qt::ToolTip && l->isVisible()) return l->text().toStdString();
    return {};
  }

  testsupport::fake_clock clock{500.0};
  trobot_map_view view;
  std::unique_ptr<Tvodudoduz_graph_form> form;
  global_params saved_;
};

}  // namespace

// Whichever side holds the information messages, the line goes to that list and is in its
// box at once.
TEST_F(shell_views_on_map_window_test, a_pressed_button_names_itself_in_the_information_list_and_its_box) {
  press_feedback_on_map target(&current_form);
  press_feedback_target* saved = press_feedback_links();
  press_feedback_links() = &target;
  for (bool right : {true, false}) {
    SCOPED_TRACE(right ? "information on the right" : "information on the left");
    gparams().messages_info_right = right;
    gparams().press_feedback = true;
    QWidget container;
    auto* button = new QToolButton(&container);
    button->setText(right ? "&Write" : " Read ");
    container.show();
    press_feedback_hook(&container);
    QTest::mouseClick(button, Qt::LeftButton);
    const std::string line = right ? "Write - pressed" : "Read - pressed";
    EXPECT_TRUE(has_text(form->info_messages_list(), line));
    ASSERT_NE(form->info_messages_box(), nullptr);
    EXPECT_TRUE(has_line(*form->info_messages_box(), line));
    EXPECT_FALSE(has_text(right ? form->messages_left() : form->messages_right(), line)) << "the other list";
  }
  // Without the window nothing is posted and nothing breaks.
  g_form = nullptr;
  EXPECT_EQ(target.list(), nullptr);
  EXPECT_EQ(target.box(), nullptr);
  press_feedback_links() = saved;
}

// The banner lies over the bottom of the grown messages panel and the splitter under it,
// and gives the panel its height back when the bench is free.
TEST_F(shell_views_on_map_window_test, the_bench_banner_covers_the_bottom_of_the_messages_panel) {
  bench_banner_on_map host(&current_form);
  tbench_lock_banner banner;
  int64_t now_ms = 0;
  banner.map_window = &host;
  banner.now_ms = [&] { return now_ms; };
  banner.now_days = [] { return 45658.45; };  // 2025-01-01 10:48
  banner.present = [](const std::string& path) { return std::ifstream(path).good(); };
  const std::string lock_path = program_file("bench_lock_map.txt");
  gparams().busy_lock_file = "bench_lock_map.txt";
  auto check = [&] {
    now_ms += 2000;
    banner.tick();
    QApplication::processEvents();
  };

  QWidget* alarm = form->alarm_panel();
  QWidget* splitter = form->top_splitter_widget();
  const int alarm_height = alarm->height();
  std::ofstream(lock_path) << "owner=agent7\nacquired=2025-01-01 09:30:00\n";
  check();
  ASSERT_NE(banner.banner(), nullptr);
  EXPECT_EQ(banner.banner()->parentWidget(), form.get());
  EXPECT_TRUE(banner.banner()->isVisible());
  EXPECT_NE(banner.label()->text().toStdString().find("agent7"), std::string::npos);
  EXPECT_EQ(alarm->height(), alarm_height + banner.height() - (splitter->isVisible() ? splitter->height() : 0));
  const QRect b = banner.banner()->geometry();
  EXPECT_EQ(b.left(), alarm->x());
  EXPECT_EQ(b.width(), alarm->width());
  EXPECT_EQ(b.top(), alarm->geometry().bottom() + 1 - (alarm->height() - alarm_height));
  if (splitter->isVisible()) EXPECT_EQ(b.bottom(), splitter->geometry().bottom());
  // The banner stays above the lists it covers.
  EXPECT_EQ(form->childAt(b.center()), banner.label());
  testsupport::save_doc_picture(*form, "bench_lock_banner.png");

  std::ofstream(lock_path) << "owner=FREE\n";
  check();
  EXPECT_FALSE(banner.banner()->isVisible());
  EXPECT_EQ(alarm->height(), alarm_height);
  std::remove(lock_path.c_str());
}

TEST_F(shell_views_on_map_window_test, hand_over_notices_take_one_slot_of_the_information_list) {
  handover_on_map map(&current_form);
  EXPECT_TRUE(map.exists());
  map.notice("Starting Diduvizoz 3O - control passes to it", 86400, kControlNoticeColour);
  map.notice("Control is with Diduvizoz 3O - see tracking there", 86400, kControlNoticeColour);
  form->info_messages_list().rebuild();
  EXPECT_TRUE(has_text(form->info_messages_list(), "Control is with Diduvizoz 3O - see tracking there"));
  EXPECT_FALSE(has_text(form->info_messages_list(), "Starting Diduvizoz 3O - control passes to it")) << "one slot";
  ASSERT_FALSE(form->info_messages_list().visible().empty());

  // An empty text clears the slot at the next rebuild; the rest of the list stays.
  tmessages_list_item other(-1, 0, false);
  form->info_messages_list().post_message(&other, "Beacon n7 lost", 60, 0x1158B8);
  map.notice("", 0, kControlNoticeColour);
  clock.advance(0.01);
  form->info_messages_list().rebuild();
  EXPECT_FALSE(has_text(form->info_messages_list(), "Control is with Diduvizoz 3O - see tracking there"));
  EXPECT_TRUE(has_text(form->info_messages_list(), "Beacon n7 lost"));
  form->info_messages_list().remove(&other);

  g_form = nullptr;
  EXPECT_FALSE(map.exists());
  map.notice("nowhere to go", 5, kControlWarningColour);
  map.hide_hint();
}

// Only the control cell's hint (62) is withdrawn: another hint of the map stays.
TEST_F(shell_views_on_map_window_test, the_hand_over_withdraws_only_its_switch_hint) {
  handover_on_map map(&current_form);
  auto show = [&](int id, const std::string& text) {
    form->show_map_hint(true, text, id);
    clock.advance(0.35);
    form->timer_100ms_tick();
  };
  show(handover_on_map::kSwitchHintId, "Only one program at a time uses the modem");
  EXPECT_EQ(shown_hint(), "Only one program at a time uses the modem");
  map.hide_hint();
  EXPECT_EQ(shown_hint(), "");

  show(7, "Another cell's hint");
  map.hide_hint();
  EXPECT_EQ(shown_hint(), "Another cell's hint");
}

namespace {

trobots_list* g_list = nullptr;
trobots_list* current_list() { return g_list; }

class handover_device_list_on_device_list_test : public testsupport::network_test {
 protected:
  static constexpr uint8_t kStationary = 30, kRovik = 31, kModem = 48;
  void SetUp() override {
    network_test::SetUp();
    g_list = &list;
    fix_rates().clear();
  }
  void TearDown() override {
    fix_rates().clear();
    g_list = nullptr;
    network_test::TearDown();
  }
  trobot_vodudoduz_parameters* ready_device(uint8_t address, uint8_t type) {
    trobot_vodudoduz_parameters* d = add(address, type);
    d->version_known = true;
    d->set_init_confirmed(true);
    d->mark_identification_read();
    return d;
  }
  handover_device_list_on_device_list devices{&current_list};
};

}  // namespace

TEST_F(handover_device_list_on_device_list_test, the_beacons_of_the_list_with_their_sleep_and_pending_requests) {
  ready_device(21, kStationary);
  ready_device(22, kRovik);
  trobot_vodudoduz_parameters* asleep = ready_device(23, kStationary);
  asleep->sleeping = true;
  ready_device(24, kModem);  // neither kind of beacon
  auto listed = devices.devices();
  ASSERT_EQ(listed.size(), 3u) << "both modems left out";
  EXPECT_EQ(listed[0].address, 21);
  EXPECT_TRUE(listed[0].awake);
  EXPECT_EQ(listed[1].address, 22);
  EXPECT_EQ(listed[2].address, 23);
  EXPECT_FALSE(listed[2].awake);
  EXPECT_FALSE(listed[2].request_in_progress);

  // A command waiting in the queue keeps the device out of a wake list.
  ASSERT_TRUE(asleep->request<trobot_async_force_sleep>().start(false, 2));
  listed = devices.devices();
  EXPECT_TRUE(listed[2].request_in_progress);
  drain();
  EXPECT_FALSE(devices.devices()[2].request_in_progress) << "done";

  EXPECT_EQ(devices.display_name(21), device_display_name(list.device(21)));
  g_list = nullptr;
  EXPECT_TRUE(devices.devices().empty());
  EXPECT_FALSE(devices.send_system_wake());
}

TEST_F(handover_device_list_on_device_list_test, the_system_wake_up_is_devices_zeros_wake_command_to_all) {
  ready_device(21, kStationary)->sleeping = true;
  ASSERT_TRUE(devices.send_system_wake());
  drain();
  // A broadcast has no answer: the library sends it its usual three times.
  EXPECT_GE(sim.net.behaviour<devsim::firmware_target>()->wake_broadcasts(), 1);
}

// Ready: awake in the normal state; a mobile beacon also with an own fix or a fusion frame
// since the wake-up began, or none of either ever.
TEST_F(handover_device_list_on_device_list_test,
       a_woken_device_is_ready_when_awake_in_the_normal_state_with_a_recent_fix) {
  ready_device(21, kStationary);
  ready_device(22, kRovik);
  EXPECT_TRUE(devices.device_ready(21, 0));
  EXPECT_TRUE(devices.device_ready(22, 0)) << "never a fix of either kind";

  const int64_t now = live_tick_ms();
  fix_rates().fix_rate_add(0, 22, 1000, now - 5000);
  EXPECT_FALSE(devices.device_ready(22, 2000)) << "its last own fix came before the wake-up";
  EXPECT_TRUE(devices.device_ready(22, 6000));
  fix_rates().fix_rate_add(1, 22, 1000, now - 100);
  EXPECT_TRUE(devices.device_ready(22, 2000)) << "a fusion frame since";

  list.device(21)->sleeping = true;
  EXPECT_FALSE(devices.device_ready(21, 0));
  list.device(21)->sleeping = false;
  list.device(21)->set_init_confirmed(false);
  EXPECT_FALSE(devices.device_ready(21, 0)) << "still connecting";
  EXPECT_FALSE(devices.device_ready(99, 0)) << "no such device";
}
