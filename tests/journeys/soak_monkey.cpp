// The seeded soak: random clicks, double clicks, right clicks, wheel turns, key taps and
// menu items over every shown window, devsim's faults switched at random, and now and then
// a setting edited in the parameter panel as an operator would. It fails on a crash, a
// sanitizer report (the sanitizer ends the run), a GUI thread that stalls for 2 s (the
// watchdog), and an edit that neither reached devsim nor was reported failed. The seed
// and the last 50 actions are printed on the way out, so a failure can be replayed.
// Runs from scripts/soak (VZ_SOAK_SECONDS, VZ_SOAK_SEED); skipped otherwise.
#include <QAction>
#include <QElapsedTimer>
#include <QPointer>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "journeys/journey.h"
#include "journeys/panel_edit.h"

namespace {

unsigned g_seed = 0;

class monkey {
 public:
  monkey(journey::driver& d, unsigned seed) : d_(d), rng_(seed) {}

  void run(int seconds) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < qint64(seconds) * 1000) {
      step();
      d_.run_for(pick(10, 120));
    }
  }

  std::vector<journey::tracked_edit>& edits() { return edits_; }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  template <class T>
  T& one_of(std::vector<T>& v) {
    return v[size_t(pick(0, int(v.size()) - 1))];
  }

  QWidget* some_window() {
    std::vector<QWidget*> shown = d_.shown_windows();
    if (shown.empty()) return nullptr;
    return one_of(shown);
  }

  // A visible, enabled widget inside the window and a point in it.
  QWidget* some_widget(QWidget* window) {
    std::vector<QWidget*> inside;
    for (QWidget* w : window->findChildren<QWidget*>())
      if (w->isVisible() && w->isEnabled() && w->width() > 2 && w->height() > 2) inside.push_back(w);
    inside.push_back(window);
    return one_of(inside);
  }

  QPoint some_point(QWidget* w) { return {pick(1, std::max(1, w->width() - 2)), pick(1, std::max(1, w->height() - 2))}; }

  void step() {
    const int r = pick(0, 99);
    if (r < 30) return mouse(Qt::LeftButton, false);
    if (r < 40) return mouse(Qt::RightButton, false);
    if (r < 48) return mouse(Qt::LeftButton, true);
    if (r < 55) return wheel();
    if (r < 67) return key();
    if (r < 74) return menu_item();
    if (r < 78) return fault();
    if (r < 84) return device_button();
    if (r < 89) return map_item();
    if (r < 93) return close_window();
    return edit();
  }

  void mouse(Qt::MouseButton b, bool dbl) {
    QWidget* win = some_window();
    if (!win) return;
    QWidget* w = some_widget(win);
    const QPoint at = some_point(w);
    journey::actions().add(std::string(dbl ? "double click" : b == Qt::RightButton ? "right click" : "click") + " " +
                           w->metaObject()->className() + " \"" + w->objectName().toStdString() + "\" in \"" +
                           win->windowTitle().toStdString() + "\" at " + std::to_string(at.x()) + "," +
                           std::to_string(at.y()));
    QPointer<QWidget> guard(w);
    if (dbl) {
      QTest::mouseDClick(w, b, Qt::NoModifier, at);
    } else {
      QTest::mouseClick(w, b, Qt::NoModifier, at);
    }
  }

  void wheel() {
    QWidget* win = some_window();
    if (!win) return;
    QWidget* w = some_widget(win);
    const QPoint at = some_point(w);
    const int delta = pick(0, 1) ? 120 : -120;
    journey::actions().add(std::string("wheel ") + std::to_string(delta) + " " + w->metaObject()->className() + " in \"" +
                           win->windowTitle().toStdString() + "\"");
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
  }

  void key() {
    static const std::vector<int> keys = {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Up,    Qt::Key_Down,  Qt::Key_Left,
                                          Qt::Key_Right,  Qt::Key_Tab,    Qt::Key_Space, Qt::Key_M,     Qt::Key_P,
                                          Qt::Key_1,      Qt::Key_5,      Qt::Key_0,     Qt::Key_Minus, Qt::Key_Period,
                                          Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_A,  Qt::Key_Z,     Qt::Key_Y};
    QWidget* target = QApplication::focusWidget();
    if (!target) target = some_window();
    if (!target) return;
    int k = keys[size_t(pick(0, int(keys.size()) - 1))];
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    const int m = pick(0, 9);
    // Ctrl+W saves a screenshot and Ctrl+Q would end the run: both left out.
    if (m == 0 && k != Qt::Key_W && k != Qt::Key_Q) mods = Qt::ControlModifier;
    if (m == 1) mods = Qt::ShiftModifier;
    d_.key(target, k, mods);
  }

  void menu_item() {
    std::vector<journey::driver::menu_entry> items;
    for (const auto& e : d_.menu_items()) {
      bool shown = e.action->isVisible() && e.action->isEnabled();
      for (QMenu* m : e.menus) shown = shown && m->menuAction()->isVisible() && m->menuAction()->isEnabled();
      // Exit ends the run; the first-start test is its own journey.
      if (shown && !e.path.endsWith("Exit")) items.push_back(e);
    }
    if (items.empty()) return;
    d_.click_menu_item(one_of(items).action);
  }

  void fault() {
    static const std::vector<std::string> faults = {"fault silence 3", "fault silence 10", "fault silence 25",
                                                    "fault exception 1 2", "fault exception 3 1", "fault exception 4 6"};
    std::vector<std::string> f = faults;
    d_.devsim_send(one_of(f));
  }

  void device_button() {
    std::vector<int> addresses = {0, 3, 4, 7, 8};
    const int a = one_of(addresses);
    if (d_.device_button(a).isNull() || !d_.device_bar()) return;
    const int k = pick(0, 2);
    d_.click_device(a, k == 1 ? Qt::RightButton : Qt::LeftButton, k == 2);
  }

  void map_item() {
    std::vector<int> addresses = {3, 4, 7, 8};
    const int a = one_of(addresses);
    const QPoint at = d_.map_item(a);
    if (at.isNull() || !d_.map_image() || !d_.map_image()->rect().contains(at)) return;
    const Qt::MouseButton b = pick(0, 1) ? Qt::RightButton : Qt::LeftButton;
    d_.click_map(at, b, pick(0, 4) == 0);
  }

  void close_window() {
    QWidget* w = some_window();
    if (!w || w == d_.main()) return;
    journey::actions().add("close window \"" + w->windowTitle().toStdString() + "\"");
    w->close();
  }

  // A setting of a beacon edited through the parameter panel, kept to be checked at the end.
  void edit() {
    std::vector<int> beacons = {3, 4};
    const int a = one_of(beacons);
    if (auto e = journey::edit_setting(d_, a, journey::kSoakRow, QString::number(pick(1, 99)))) edits_.push_back(*e);
  }

  journey::driver& d_;
  std::mt19937 rng_;
  std::vector<journey::tracked_edit> edits_;
};

TEST(soak, monkey) {
  const char* seconds = std::getenv("VZ_SOAK_SECONDS");
  const char* seed = std::getenv("VZ_SOAK_SEED");
  if (!seconds || !seed) GTEST_SKIP() << "runs from scripts/soak";
  g_seed = unsigned(std::strtoul(seed, nullptr, 10));
  std::printf("soak seed %u for %s s\n", g_seed, seconds);
  std::fflush(stdout);
  journey::report_crashes("soak seed " + std::to_string(g_seed));
  journey::run_options o;
  o.devsim_args = {"--type", "48", "--fw", "8.66.0", "--device", "3:56:8.66.0", "--device", "4:56:8.66.0",
                   "--device", "7:57:8.66.0", "--device", "8:57:8.66.0", "--stream", "positions"};
  std::string unreported;
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000);
    d.close_dialogs_after(500);
    d.start_stream();
    monkey m(d, g_seed);
    m.run(std::atoi(seconds));
    // The faults end; every edit has had time to go out or to be reported failed.
    journey::actions().add("soak: checking the edits");
    unreported = journey::unreported_edits(d, m.edits());
  });
  EXPECT_TRUE(unreported.empty()) << unreported;
  EXPECT_EQ(rc, 0);
  std::fflush(stdout);
  if (HasFailure()) {
    std::printf("soak seed %u\n", g_seed);
    std::fflush(stdout);
    journey::actions().write_last(1);
  }
  std::printf("soak seed %u: %s\n", g_seed, HasFailure() ? "FAILED" : "nothing found");
}

}  // namespace
