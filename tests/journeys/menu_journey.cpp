// Every menu item the operator can reach, opened with the mouse and closed again: none is
// silent (each opens a window or a dialog, or visibly acts), and no window it opens stands
// off the 1366 x 768 screen.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>

#include <set>

#include "journeys/journey.h"

namespace {

// What a menu item did, for the table the journey prints.
struct item_result {
  QString path;
  QString effect;  // empty: silent
  QStringList off_screen;
  bool reached_by_mouse = true;
};

QStringList menu_captions(journey::driver& d) {
  QStringList out;
  for (const auto& e : d.menu_items()) out << e.path;
  return out;
}

// Whether the window's frame lies within the screen.
bool on_screen(QWidget* w, const QRect& screen) { return screen.contains(w->frameGeometry()); }

// Opens every shown item not in `done` yet.
void open_every_item(journey::driver& d, std::set<QString>& done, std::vector<item_result>& results) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Items that end the program or take the port away are left out: the journey needs both.
  const QStringList left_out = {"File > Exit"};
  for (;;) {
    // The menus change as items act (the advanced mode shows more): take the next item not
    // yet opened from the current tree.
    const journey::driver::menu_entry* next = nullptr;
    const auto items = d.menu_items();
    for (const auto& e : items) {
      if (done.count(e.path) || left_out.contains(e.path)) continue;
      bool shown = e.action->isVisible() && e.action->isEnabled();
      for (QMenu* m : e.menus) shown = shown && m->menuAction()->isVisible() && m->menuAction()->isEnabled();
      if (!shown) continue;
      next = &e;
      break;
    }
    if (!next) break;
    done.insert(next->path);
    item_result r{next->path, {}, {}, true};
    QAction* action = next->action;
    std::set<QWidget*> before;
    for (QWidget* w : d.shown_windows()) before.insert(w);
    const size_t dialogs_before = d.closed_dialogs().size();
    const bool checked_before = action->isChecked();
    const QStringList captions_before = menu_captions(d);
    r.reached_by_mouse = d.click_menu_item(action);
    std::vector<QWidget*> opened;
    d.wait_until(
        [&] {
          opened.clear();
          for (QWidget* w : d.shown_windows())
            if (!before.count(w)) opened.push_back(w);
          return !opened.empty() || d.closed_dialogs().size() > dialogs_before ||
                 action->isChecked() != checked_before;
        },
        2000);
    for (QWidget* w : opened) {
      r.effect += "window \"" + w->windowTitle() + "\" ";
      if (!on_screen(w, screen)) {
        const QRect g = w->frameGeometry();
        r.off_screen << QString("\"%1\" at %2,%3 %4x%5").arg(w->windowTitle()).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
      }
    }
    for (size_t i = dialogs_before; i < d.closed_dialogs().size(); ++i)
      r.effect += "dialog \"" + d.closed_dialogs()[i].title + ": " + d.closed_dialogs()[i].text.left(60) + "\" ";
    if (action->isChecked() != checked_before) r.effect += action->isChecked() ? "ticked " : "unticked ";
    if (menu_captions(d) != captions_before) r.effect += "menus changed ";
    // Closed again: the windows it opened, and a ticked item unticked (the same way).
    for (QWidget* w : opened) w->close();
    d.wait_until([&] {
      for (QWidget* w : opened)
        if (w->isVisible()) return false;
      return true;
    }, 5000);
    if (action->isCheckable() && action->isChecked() != checked_before) {
      d.click_menu_item(action);
      d.wait_until([&] { return action->isChecked() == checked_before; }, 2000);
      for (QWidget* w : d.shown_windows())
        if (!before.count(w)) w->close();
    }
    results.push_back(r);
  }
}

TEST(journey, every_menu_item_opens_and_closes_and_none_is_silent_or_off_screen) {
  std::vector<item_result> results;
  QRect main_frame, screen;
  const int rc = journey::run_program_with({}, [&](journey::driver& d) {
    screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    main_frame = d.main()->frameGeometry();
    // The operator's mode first, then the advanced mode with the items it adds.
    std::set<QString> done;
    open_every_item(d, done, results);
    QAction* advanced = d.menu_item("Advanced mode");
    ASSERT_NE(advanced, nullptr);
    if (!advanced->isChecked()) d.click_menu_item(advanced);
    EXPECT_TRUE(d.wait_until([&] { return advanced->isChecked(); }, 15000));
    for (QWidget* w : d.shown_windows())
      if (w != d.main()) w->close();
    done.insert(QString("Tools > Advanced mode"));
    open_every_item(d, done, results);
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(screen, QRect(0, 0, 1366, 768));
  EXPECT_TRUE(screen.contains(main_frame)) << "the main window at " << main_frame.x() << "," << main_frame.y() << " "
                                           << main_frame.width() << "x" << main_frame.height();
  EXPECT_GT(results.size(), 40u);
  std::string table, silent, off;
  for (const item_result& r : results) {
    table += "  " + r.path.toStdString() + " | " + (r.effect.isEmpty() ? "SILENT" : r.effect.toStdString()) +
             (r.reached_by_mouse ? "" : " | not reached by the mouse") + "\n";
    if (r.effect.isEmpty()) silent += "  " + r.path.toStdString() + "\n";
    for (const QString& o : r.off_screen) off += "  " + r.path.toStdString() + ": " + o.toStdString() + "\n";
  }
  std::printf("menu items:\n%s", table.c_str());
  EXPECT_TRUE(silent.empty()) << "silent menu items:\n" << silent;
  EXPECT_TRUE(off.empty()) << "windows off the 1366x768 screen:\n" << off;
  for (const item_result& r : results) EXPECT_TRUE(r.reached_by_mouse) << r.path.toStdString();
}

}  // namespace
