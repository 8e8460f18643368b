#include "app/widgets/shown_timer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "support/qt_app.h"

namespace {

void spin_ms(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The window's state as the operator moves it, and whether its timer runs after each step.
TEST(shown_timer, the_timer_follows_the_window_shown_and_hidden) {
  testsupport::qt_app();
  struct step {
    const char* what;
    void (*act)(QWidget& window, QWidget& panel);
    bool running;
  };
  const step steps[] = {
      {"shown", [](QWidget& w, QWidget&) { w.show(); }, true},
      {"hidden", [](QWidget& w, QWidget&) { w.hide(); }, false},
      {"shown again", [](QWidget& w, QWidget&) { w.show(); }, true},
      // A panel hidden inside a shown window shows nothing either.
      {"its panel hidden", [](QWidget&, QWidget& p) { p.hide(); }, false},
      {"its panel shown", [](QWidget&, QWidget& p) { p.show(); }, true},
      {"closed", [](QWidget& w, QWidget&) { w.close(); }, false},
  };
  QWidget window;
  auto* panel = new QWidget(&window);
  QTimer timer;
  timer.setInterval(250);
  timer.start();  // the window is made with its timer running, as the forms do
  vz::run_while_shown(&timer, panel);
  EXPECT_FALSE(timer.isActive()) << "a hidden window's timer sleeps from the start";
  for (const step& s : steps) {
    s.act(window, *panel);
    EXPECT_EQ(timer.isActive(), s.running) << s.what;
    EXPECT_EQ(timer.interval(), 250) << s.what;
  }
}

TEST(shown_timer, ticks_arrive_only_while_the_window_shows_and_a_shown_window_starts_at_once) {
  testsupport::qt_app();
  QWidget window;
  window.show();
  QTimer timer;
  timer.setInterval(5);
  int ticks = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  vz::run_while_shown(&timer, &window);
  EXPECT_TRUE(timer.isActive());
  spin_ms(60);
  EXPECT_GT(ticks, 0);
  window.hide();
  const int at_hide = ticks;
  spin_ms(60);
  EXPECT_EQ(ticks, at_hide);
}

}  // namespace
