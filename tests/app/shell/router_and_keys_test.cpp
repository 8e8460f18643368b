/*
 * Checks the busy lists, the message router, the modifier-key polling and a font helper. The first
 * three keep their state behind free functions, so it outlives a test; each of those tests calls
 * the matching init before relying on that state and again at the end. Events and key states are
 * driven by hand, through processEvents and explicit polls, so no check waits on a timer.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

#include "base/state/busy_predicates.h"
#include "base/state/message_router.h"
#include "app/shell/modifier_keys.h"
#include "support/qt_app.h"

TEST(busy_predicates, the_first_true_answer_ends_the_question) {
  vz::busy_list list;
  EXPECT_FALSE(list.any());
  int asked = 0;
  list.add([&] { ++asked; return false; });
  list.add([&] { ++asked; return true; });
  list.add([&] { ++asked; ADD_FAILURE() << "asked after a true answer"; return false; });
  EXPECT_TRUE(list.any());
  EXPECT_EQ(asked, 2);

  // The three shared lists are separate: a predicate in the job list must not make the general
  // question true. The closing init drops that predicate, which would otherwise answer true for
  // the rest of the process.
  vz::busy_lists_init();
  EXPECT_FALSE(vz::busy_any() || vz::fw_window_busy_any() || vz::fw_job_busy_any());
  vz::fw_job_busy_register([] { return true; });
  EXPECT_TRUE(vz::fw_job_busy_any());
  EXPECT_FALSE(vz::busy_any());
  vz::busy_lists_init();
}

namespace {
// Atomic because a router that called the handler directly would run it on the posting thread.
std::atomic<int> g_dispatched{0};
QThread* g_dispatch_thread = nullptr;
void on_stream_data() {
  ++g_dispatched;
  g_dispatch_thread = QThread::currentThread();
}
}  // namespace

TEST(message_router, a_post_from_another_thread_is_handled_on_the_gui_thread) {
  testsupport::qt_app();
  vz::router_init();
  g_dispatched = 0;
  QObject window;

  // The handler comes first, the window later: both fill one entry.
  vz::router_set_handler(vz::stream_data_message, &on_stream_data);
  // Joining first means the post has fully happened before the check, so a zero count can't be a
  // matter of timing.
  std::thread([] { vz::router_post(vz::stream_data_message); }).join();
  QCoreApplication::processEvents();
  EXPECT_EQ(g_dispatched, 0);  // no window yet: nothing posted

  // The window is a plain QObject made on the test's thread; Qt delivers queued events on the
  // thread their receiver belongs to.
  vz::router_set_window(vz::stream_data_message, &window);
  std::thread([] { vz::router_post(vz::stream_data_message); }).join();
  EXPECT_EQ(g_dispatched, 0);  // queued, not called on the poster's thread
  QCoreApplication::processEvents();
  EXPECT_EQ(g_dispatched, 1);
  EXPECT_EQ(g_dispatch_thread, QCoreApplication::instance()->thread());

  vz::router_post(3030);  // unregistered
  QCoreApplication::processEvents();
  EXPECT_EQ(g_dispatched, 1);
  // The window is a local, so the router is reset while it still exists.
  vz::router_init();
}

namespace {
int g_ctrl_changes = 0;
void on_ctrl() { ++g_ctrl_changes; }

// Ctrl appears twice, in the toolkit's modifier state and as a separate key reading, so the two
// can be made to disagree.
struct key_world {
  bool foreground = true;
  Qt::KeyboardModifiers state;
  bool ctrl_down = false;
};
}  // namespace

TEST(modifier_keys, polling_follows_the_keyboard_and_the_focus) {
  key_world world;
  auto& in = vz::modifier_key_inputs();
  // The readers installed next capture the local world by reference, so the saved ones must be
  // back before it goes out of scope.
  const vz::modifier_key_readers saved = in;
  in = {[&] { return world.foreground; }, [&] { return world.state; },
        [&] { return world.ctrl_down; }};
  vz::modifier_keys_init();
  vz::modifier_keys_add_listener(&on_ctrl);
  g_ctrl_changes = 0;

  world.state = Qt::ShiftModifier;  // Shift alone: no listener
  vz::modifier_keys_poll();
  EXPECT_TRUE(vz::shift_pressed());
  EXPECT_EQ(g_ctrl_changes, 0);

  world.foreground = false;  // away with only Shift held: nothing changes
  world.state = {};
  vz::modifier_keys_poll();
  EXPECT_TRUE(vz::shift_pressed());

  world.foreground = true;
  world.state = Qt::ControlModifier | Qt::AltModifier;
  vz::modifier_keys_poll();
  EXPECT_FALSE(vz::ctrl_pressed());  // the toolkit says Ctrl, the key is up by now
  world.ctrl_down = true;
  vz::modifier_keys_poll();
  EXPECT_TRUE(vz::ctrl_pressed() && vz::alt_pressed() && !vz::shift_pressed());
  EXPECT_EQ(g_ctrl_changes, 1);

  world.foreground = false;  // away with Ctrl held: everything clears, one notice
  vz::modifier_keys_poll();
  vz::modifier_keys_poll();
  EXPECT_FALSE(vz::ctrl_pressed() || vz::alt_pressed() || vz::shift_pressed());
  EXPECT_EQ(g_ctrl_changes, 2);

  world.foreground = true;  // an on-screen Ctrl counts as held
  world.state = {};
  world.ctrl_down = false;
  // Both keyboard readings say Ctrl is up here, so only this added source can turn it on.
  vz::modifier_keys_add_ctrl_source([] { return true; });
  vz::modifier_keys_poll();
  EXPECT_TRUE(vz::ctrl_pressed());
  EXPECT_EQ(g_ctrl_changes, 3);

  in = saved;
  vz::modifier_keys_init();
}

TEST(modifier_keys, font_emphasis) {
  QFont f;
  vz::set_font_emphasis(f, true);
  EXPECT_TRUE(f.bold());
  EXPECT_EQ(f.pointSize(), 10);
  // The same font is reused, so this shows that bold is taken off again and the size goes back
  // from 10 to 8.
  vz::set_font_emphasis(f, false);
  EXPECT_FALSE(f.bold());
  EXPECT_EQ(f.pointSize(), 8);
}
