// For tests of the whole program only. VODUDODUZ_TEST_PANEL_EDIT="ADDRESS:CAPTION:VALUE"
// edits one setting of a device in the parameter panel the way an operator does it, with
// the toolkit's own mouse and key events: once the device's tree is filled, a click on its
// button in the device bar selects it; clicks on the group headers above the row with the
// caption open them; a click into the row's value cell opens its editor; the value is typed
// and Enter pressed, and "Write changes" clicked where the row waits for it. At the close
// one line tells how far it came ("vodudoduz test panel edit: ...").
#include "app/testdrive/test_drivers.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/panel/parameter_panel.h"
#include "app/shell/main_window.h"
#include "app/shell/startup.h"
#include "app/widgets/device_bar_widget.h"
#include "devices/params/group_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

std::optional<panel_edit_plan> panel_edit_plan_from(const std::string& text) {
  const size_t first = text.find(':'), last = text.rfind(':');
  if (first == std::string::npos || last == first) return std::nullopt;
  panel_edit_plan plan;
  plan.address = std::atoi(text.substr(0, first).c_str());
  plan.caption = text.substr(first + 1, last - first - 1);
  plan.value = text.substr(last + 1);
  if (plan.address < 1 || plan.address > 254 || plan.caption.empty()) return std::nullopt;
  return plan;
}

namespace {

// The row as the operator reads its caption (the grid indents it by its depth).
tvodudoduz_parameter* row_with_caption(tvodudoduz_parameters_group& group, const std::string& caption) {
  for (const auto& child : group.children) {
    auto* sub = dynamic_cast<tvodudoduz_parameters_group*>(child.row);
    const std::string text = child.row->caption();
    if (!sub && text.substr(std::min(text.find_first_not_of(' '), text.size())) == caption) return child.row;
    if (sub)
      if (tvodudoduz_parameter* found = row_with_caption(*sub, caption)) return found;
  }
  return nullptr;
}

// The widgets are found by their C++ class: they carry no meta-object of their own.
template <class T>
T* child_of(QWidget* top) {
  for (QWidget* w : top->findChildren<QWidget*>())
    if (auto* found = dynamic_cast<T*>(w)) return found;
  return nullptr;
}

// A press and release of the left button at a point of the widget, after the pointer came
// there.
void click_at(QWidget* w, const QPoint& at) {
  const QPointF local(at), global(w->mapToGlobal(at));
  QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

void key_at(QWidget* w, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &release);
}

class panel_edit_driver : public QObject {
 public:
  explicit panel_edit_driver(panel_edit_plan plan) : QObject(qApp), plan_(std::move(plan)) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, timer] {
      if (!step()) timer->stop();
    });
    timer->start(100);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { report(); });
  }

 private:
  // One step a tick; false once done or stuck for good.
  bool step() {
    trobots_list* list = robots_list();
    Tmainform* main = main_form();
    trobot_vodudoduz_parameters* d = list ? list->device(plan_.address) : nullptr;
    auto* panel = main ? child_of<Tvodudoduz_symb_form>(main) : nullptr;
    auto* bar = main ? child_of<device_bar_widget>(main) : nullptr;
    if (!d || !panel || !bar) return true;
    switch (stage_) {
      case 0:  // the device found, its tree filled, its button on the bar
        if (!d->active || d->identification_incomplete() || !d->button) return true;
        if (!d->button->visible) {
          // Beyond the bar's page: the operator scrolls the bar towards it.
          if (++retries_ % 5 == 0) scroll_bar_forward(bar);
          return true;
        }
        click_button(bar, *d->button);
        trace_ = "selected";
        ++stage_;
        return true;
      case 1:  // the panel shows the device; the grid takes clicks from its second refresh on
        if (list->shown_device() != d) {
          // The bar may have been laid out anew since the click: the operator clicks again.
          if (++retries_ % 10 == 0) click_button(bar, *d->button);
          return true;
        }
        row_ = d->root ? row_with_caption(*d->root, plan_.caption) : nullptr;
        if (!row_) {
          trace_ += " no-row";
          return false;
        }
        wait_ = 25;
        ++stage_;
        return true;
      case 2:
        if (--wait_ > 0) return true;
        ++stage_;
        return true;
      case 3: {  // the closed groups above the row, outermost first, one a tick
        if (row_->grid_row >= 0) {
          ++stage_;
          return true;
        }
        tvodudoduz_parameters_group* top = nullptr;
        for (tvodudoduz_parameters_group* g = row_->parent; g; g = g->parent)
          if (!g->expanded && g->grid_row >= 0) top = g;
        if (!top || ++group_clicks_ > 10) {
          trace_ += " groups-stuck";
          return false;
        }
        click_cell(0, top->grid_row, panel);
        return true;
      }
      case 4:
        click_cell(1, row_->grid_row, panel);
        ++stage_;
        return true;
      case 5: {
        QLineEdit* box = nullptr;
        for (QLineEdit* e : {panel->int_editor(), panel->float_editor(), panel->text_editor()})
          if (e && e->isVisible()) box = e;
        if (!box) {
          trace_ += " no-editor";
          return false;
        }
        box->selectAll();
        key_at(box, Qt::Key_Delete, {});
        for (QChar c : QString::fromStdString(plan_.value)) key_at(box, 0, c);
        key_at(box, Qt::Key_Return, "\r");
        trace_ += " typed";
        // Said at once as well, so that a test can time a fault of the link after the edit.
        std::fprintf(stderr, "vodudoduz test panel edit: just typed\n");
        std::fflush(stderr);
        ++stage_;
        return true;
      }
      case 6:
        if (row_->modified && !row_->commit_without_write && panel->write_modified_button()->isEnabled()) {
          panel->write_modified_button()->click();
          trace_ += " write-changes";
        }
        return false;
      default: return false;
    }
  }

  static void scroll_bar_forward(device_bar_widget* bar) {
    const QPointF at(bar->width() / 2, bar->height() / 2);
    QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &wheel);
  }
  static void click_button(device_bar_widget* bar, const tbar_button& b) {
    click_at(bar, {device_bar_widget::kSlotWidth + b.left + b.width / 2, b.top + b.height / 2});
  }

  void click_cell(int column, int row, Tvodudoduz_symb_form* panel) {
    QTableView* grid = panel->grid();
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    click_at(grid->viewport(), grid->visualRect(index).center());
  }

  void report() {
    std::string value = row_ ? row_->value_text() : "";
    std::fprintf(stderr, "vodudoduz test panel edit: %s value=%s modified=%d\n",
                 trace_.empty() ? "nothing" : trace_.c_str(), value.c_str(), row_ && row_->modified ? 1 : 0);
  }

  panel_edit_plan plan_;
  int stage_ = 0;
  int wait_ = 0;
  int group_clicks_ = 0;
  int retries_ = 0;
  std::string trace_;
  tvodudoduz_parameter* row_ = nullptr;
};

// VODUDODUZ_TEST_PRESS=<object name>@<ms>[,<object name>@<ms>...]: a left click on each
// named button that long after the start, as the operator's pointer would give it; a menu
// item of that name is chosen as its click would choose it.
// VODUDODUZ_TEST_TYPE=<object name>=<text>@<ms>: the text typed into the named line edit.
// The steps of both run as one list in the order of their times, each no sooner than its
// time and never before the step ahead of it: a loaded machine delays them but cannot swap
// them (a click on Connect before the port is typed is another test). A step whose widget
// is not there yet (a dialog still opening) is tried again for a while before it is said
// missing.
bool run_step(const test_step& step) {
  if (step.typed) {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* edit = top->findChild<QLineEdit*>(step.name)) {
        edit->setFocus();
        for (const QChar c : *step.typed) key_at(edit, 0, QString(c));
        std::fprintf(stderr, "vodudoduz test type: %s\n", step.name.toStdString().c_str());
        return true;
      }
    return false;
  }
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* button = top->findChild<QAbstractButton*>(step.name)) {
      click_at(button, button->rect().center());
      std::fprintf(stderr, "vodudoduz test press: %s\n", step.name.toStdString().c_str());
      return true;
    }
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* action = top->findChild<QAction*>(step.name); action && action->isEnabled()) {
      action->trigger();
      std::fprintf(stderr, "vodudoduz test press: %s\n", step.name.toStdString().c_str());
      return true;
    }
  return false;
}

class test_steps final : public QObject {
 public:
  explicit test_steps(std::vector<test_step> steps) : QObject(qApp), steps_(std::move(steps)) {
    std::stable_sort(steps_.begin(), steps_.end(),
                     [](const test_step& a, const test_step& b) { return a.at_ms < b.at_ms; });
    started_.start();
    next();
  }

 private:
  static constexpr int kRetryMs = 100;
  static constexpr int kGiveUpMs = 5000;

  void next() {
    if (steps_.empty()) return;
    const qint64 wait = std::max<qint64>(0, steps_.front().at_ms - started_.elapsed());
    QTimer::singleShot(int(wait), Qt::PreciseTimer, this, [this] { attempt(); });
  }
  void attempt() {
    const test_step& step = steps_.front();
    const bool done = run_step(step);
    if (!done && started_.elapsed() - step.at_ms < kGiveUpMs) {
      QTimer::singleShot(kRetryMs, Qt::PreciseTimer, this, [this] { attempt(); });
      return;
    }
    if (!done)
      std::fprintf(stderr, "vodudoduz test %s: no %s\n", step.typed ? "type" : "press",
                   step.name.toStdString().c_str());
    steps_.erase(steps_.begin());
    next();
  }

  std::vector<test_step> steps_;
  QElapsedTimer started_;
};

std::optional<test_step> press_step(const std::string& text) {
  const size_t at = text.rfind('@');
  if (at == std::string::npos || at == 0) return std::nullopt;
  return test_step{std::max(0, std::atoi(text.substr(at + 1).c_str())), QString::fromStdString(text.substr(0, at)),
                   std::nullopt};
}

std::optional<test_step> type_step(const std::string& text) {
  const size_t eq = text.find('='), at = text.rfind('@');
  if (eq == std::string::npos || at == std::string::npos || at < eq) return std::nullopt;
  return test_step{std::max(0, std::atoi(text.substr(at + 1).c_str())), QString::fromStdString(text.substr(0, eq)),
                   QString::fromStdString(text.substr(eq + 1, at - eq - 1))};
}

}  // namespace

std::vector<test_step> test_steps_from(const char* presses, const char* typed) {
  std::vector<test_step> steps;
  if (presses) {
    const std::string text = presses;
    for (size_t from = 0; from <= text.size();) {
      const size_t comma = std::min(text.find(',', from), text.size());
      if (auto step = press_step(text.substr(from, comma - from))) steps.push_back(*step);
      from = comma + 1;
    }
  }
  if (typed)
    if (auto step = type_step(typed)) steps.push_back(*step);
  return steps;
}

namespace {

// VODUDODUZ_TEST_PAINT_TIMES=<file>: one line for every paint of the map: the monotonic
// clock in nanoseconds as the paint ends, the painted width and height, 1 when the paint
// covered the whole map (0 for a part, as the clock's) and the clock as the paint began, so
// that a script can time the way from the wire to the screen against the moments it wrote
// to the line, taking only a paint that began once the data was there.
class paint_times final : public QObject {
 public:
  explicit paint_times(std::FILE* file) : QObject(qApp), file_(file) {}
  ~paint_times() override { std::fclose(file_); }
  void watch(QWidget* map) {
    if (map && map != watched_) {
      map->installEventFilter(this);
      watched_ = map;
    }
  }

 protected:
  // The paint runs here, so that the moment written is the one after it.
  bool eventFilter(QObject* target, QEvent* e) override {
    if (e->type() != QEvent::Paint || target != watched_) return false;
    const QRect r = static_cast<QPaintEvent*>(e)->rect();
    const bool whole = r.contains(watched_->rect());
    const auto began = std::chrono::steady_clock::now().time_since_epoch();
    watched_->removeEventFilter(this);
    static_cast<QObject*>(watched_)->event(e);
    watched_->installEventFilter(this);
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto ns = [](auto t) {
      return static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(t).count());
    };
    std::fprintf(file_, "%lld %d %d %d %lld\n", ns(now), r.width(), r.height(), whole ? 1 : 0, ns(began));
    std::fflush(file_);
    return true;
  }

 private:
  std::FILE* file_;
  QWidget* watched_ = nullptr;
};


void paint_times_from_environment() {
  const char* v = std::getenv("VODUDODUZ_TEST_PAINT_TIMES");
  if (!v || !*v) return;
  std::FILE* file = std::fopen(v, "w");
  if (!file) return;
  auto* times = new paint_times(file);
  // The map's picture exists once the windows are built.
  auto* look = new QTimer(times);
  QObject::connect(look, &QTimer::timeout, times, [times, look] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* map = top->findChild<QWidget*>(QStringLiteral("map_image"))) {
        times->watch(map);
        look->stop();
        return;
      }
  });
  look->start(200);
}

}  // namespace

void start_test_drivers() {
  if (test_quit_after_ms() <= 0) return;
  if (const char* v = std::getenv("VODUDODUZ_TEST_PANEL_EDIT"))
    if (std::optional<panel_edit_plan> plan = panel_edit_plan_from(v)) new panel_edit_driver(*plan);
  std::vector<test_step> steps = test_steps_from(std::getenv("VODUDODUZ_TEST_PRESS"), std::getenv("VODUDODUZ_TEST_TYPE"));
  if (!steps.empty()) new test_steps(std::move(steps));
  paint_times_from_environment();
}

}  // namespace vz
