// The seeded soak: random clicks, double clicks, right clicks, wheel turns, key taps and
// menu items over every shown window, devsim's faults switched at random, and now and then
// a setting edited in the parameter panel as an operator would. Each step goes to the
// action file as a "step" line that names its target by window and child path, so that
// the file replays the run (VZ_SOAK_REPLAY) where the seed alone does not: the program's
// timing moves the windows a seed's later picks land on.
//
// It fails on a crash, a sanitizer report (the sanitizer ends the run), a GUI thread that
// stalls for 2 s (the watchdog), an edit that neither reached devsim nor was reported
// failed, and on what the run's own watch saw: the program on a port that is not devsim's, an
// output sent beyond the loopback (the monkey types only loopback addresses into destinations),
// a window off the screen, a GUI block over 0.5 s, resident memory over the bound
// (VZ_SOAK_RSS_MB, 400 unless given). It ends with a one-line summary, the seed and, on a
// failure, the last 50 actions. Runs from scripts/soak (VZ_SOAK_SECONDS and VZ_SOAK_SEED,
// or VZ_SOAK_REPLAY); skipped otherwise.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include "app/shell/port_connection.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "base/util/program_folder.h"
#include "journeys/journey.h"
#include "journeys/panel_edit.h"
#include "live/outputs/hubrex_udp_form.h"
#include "live/outputs/params_form.h"
#include "live/outputs/rest_mqtt_forms.h"

namespace {

// ---- Steps ----

// One step of the monkey: what it does and to what, as the action file keeps it.
struct step {
  std::string kind;    // mouse, wheel, key, menu, fault, device, map, close, edit
  std::string window;  // "<class>|<title>" of the target window
  std::string path;    // child indices from the window down to the target widget ("" the window)
  int x = 0, y = 0;    // where in the widget
  int a = 0, b = 0, c = 0;
  std::string text;
  int wait_ms = 0;  // the pause after the step
};

std::string step_line(const step& s) {
  std::ostringstream o;
  o << "step\tkind=" << s.kind << "\twindow=" << s.window << "\tpath=" << s.path << "\tx=" << s.x
    << "\ty=" << s.y << "\ta=" << s.a << "\tb=" << s.b << "\tc=" << s.c << "\ttext=" << s.text
    << "\twait=" << s.wait_ms;
  return o.str();
}

// A step line of an action file ("N: step\t..."); nothing for the other lines.
std::optional<step> parse_step(const std::string& line) {
  const size_t at = line.find("step\t");
  if (at == std::string::npos) return std::nullopt;
  step s;
  std::istringstream in(line.substr(at + 5));
  std::string field;
  std::map<std::string, std::string> f;
  while (std::getline(in, field, '\t')) {
    const size_t eq = field.find('=');
    if (eq != std::string::npos) f[field.substr(0, eq)] = field.substr(eq + 1);
  }
  const auto num = [&](const char* k) { return std::atoi(f[k].c_str()); };
  s.kind = f["kind"];
  s.window = f["window"];
  s.path = f["path"];
  s.x = num("x");
  s.y = num("y");
  s.a = num("a");
  s.b = num("b");
  s.c = num("c");
  s.text = f["text"];
  s.wait_ms = num("wait");
  if (s.kind.empty()) return std::nullopt;
  return s;
}

std::string window_id(const QWidget* w) {
  return std::string(w->metaObject()->className()) + "|" + w->windowTitle().toStdString();
}

std::vector<QWidget*> direct_children(QWidget* w) {
  const QList<QWidget*> kids = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  return {kids.begin(), kids.end()};
}

std::string widget_path(QWidget* w) {
  std::vector<int> chain;
  for (QWidget* top = w->window(); w && w != top; w = w->parentWidget()) {
    const std::vector<QWidget*> kids = direct_children(w->parentWidget());
    chain.push_back(int(std::find(kids.begin(), kids.end(), w) - kids.begin()));
  }
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    out += (out.empty() ? "" : ".") + std::to_string(*it);
  return out;
}

QWidget* widget_at(QWidget* top, const std::string& path) {
  QWidget* w = top;
  std::istringstream in(path);
  std::string index;
  while (w && std::getline(in, index, '.')) {
    const std::vector<QWidget*> kids = direct_children(w);
    const size_t i = size_t(std::atoi(index.c_str()));
    w = i < kids.size() ? kids[i] : nullptr;
  }
  return w;
}

// ---- Destinations ----

// The outputs' destination fields (the UDP stream's host, the REST server's URL, the MQTT
// broker): a word typed there is a host name the program looks up and sends to. The monkey
// types only loopback addresses into them; null when the widget is none of them.
QLineEdit* destination_field(QWidget* w) {
  if (!w) return nullptr;
  QWidget* top = w->window();
  QLineEdit* field = nullptr;
  if (auto* f = dynamic_cast<vz::Tparams_form*>(top)) field = f->udp_stream_host_edit;
  if (auto* f = dynamic_cast<vz::Trest_form*>(top)) field = f->destination_server_edit;
  if (auto* f = dynamic_cast<vz::Tmqtt_form*>(top)) field = f->destination_server_edit;
  return field && (w == field || field->isAncestorOf(w)) ? field : nullptr;
}

bool is_loopback_literal(const std::string& host) {
  in_addr a{};
  return inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

// The host of "scheme://host[:port][/path]", or of "host[:port][/path]".
std::string url_host(const std::string& url) {
  const size_t scheme = url.find("://");
  const std::string rest = scheme == std::string::npos ? url : url.substr(scheme + 3);
  return rest.substr(0, rest.find_first_of(":/"));
}

// What the monkey types into a destination field: a loopback address the step picks.
QString loopback_destination(const QLineEdit* field, int pick) {
  const QString host = "127.0.0." + QString::number(1 + unsigned(pick) % 8);
  auto* rest = dynamic_cast<vz::Trest_form*>(field->window());
  return rest && field == rest->destination_server_edit ? "http://" + host + "/positions" : host;
}

// The destinations the program's settings hold that are not loopback addresses, named.
std::string destinations_off_loopback() {
  const vz::global_params& p = vz::gparams();
  std::string out;
  const auto check = [&](const char* name, const std::string& host) {
    if (!is_loopback_literal(host)) out += std::string(out.empty() ? "" : ", ") + name + " \"" + host + "\"";
  };
  check("UDP stream host", p.udp_stream_adr);
  check("REST server", url_host(p.rest_server));
  check("MQTT broker", p.mqtt_broker);
  return out;
}

// ---- The run's watch ----

// Resident memory of this process now and at its peak, in MB.
int status_mb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string k;
  long kb = 0;
  while (in >> k) {
    if (k == key) {
      in >> kb;
      return int(kb / 1024);
    }
    in.ignore(4096, '\n');
  }
  return 0;
}

// The GUI thread's own heartbeat: a 20 ms timer whose late runs measure how long the
// thread was kept from its events. A block over the limit is kept with the step in hand.
// The GUI thread's scheduler times from its schedstat line: time on a CPU and time
// runnable but waiting for one, in nanoseconds. Zeros where the kernel keeps none.
class sched_times {
 public:
  sched_times() {
    const std::string path = "/proc/self/task/" + std::to_string(::gettid()) + "/schedstat";
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  ~sched_times() {
    if (fd_ >= 0) ::close(fd_);
  }
  sched_times(const sched_times&) = delete;
  sched_times& operator=(const sched_times&) = delete;
  struct now_t {
    long long on_cpu_ns = 0, queued_ns = 0;
  };
  now_t now() const {
    now_t t;
    char text[96] = {};
    if (fd_ >= 0 && ::pread(fd_, text, sizeof text - 1, 0) > 0) std::sscanf(text, "%lld %lld", &t.on_cpu_ns, &t.queued_ns);
    return t;
  }

 private:
  int fd_ = -1;
};

// Measures how long the GUI thread's event loop goes without running a 20 ms beat. A block
// says how its time was spent: on a CPU (the GUI thread worked), runnable and waiting for a
// CPU (the machine's load), or asleep (it waited on something: a device, a file, a lock;
// a beat's own 20 ms of idle are among it).
class block_meter {
 public:
  static constexpr int kBeatMs = 20;
  explicit block_meter(int limit_ms) : limit_ms_(limit_ms) {
    beat_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat_, &QTimer::timeout, [this] {
      const qint64 interval = clock_.restart();
      const qint64 gap = interval - kBeatMs;
      const sched_times::now_t t = sched_.now();
      longest_ = std::max(longest_, gap);
      if (gap > limit_ms_) {
        const long long cpu = (t.on_cpu_ns - last_.on_cpu_ns) / 1000000, queued = (t.queued_ns - last_.queued_ns) / 1000000;
        blocks_.push_back(std::to_string(gap) + " ms during: " + doing_ + " (GUI thread over " + std::to_string(interval) +
                          " ms: on a CPU " + std::to_string(cpu) + " ms, waiting for a CPU " + std::to_string(queued) +
                          " ms, asleep " + std::to_string(std::max<long long>(0, interval - cpu - queued)) + " ms)");
      }
      last_ = t;
    });
    clock_.start();
    last_ = sched_.now();
    beat_.start(kBeatMs);
  }
  void doing(const std::string& what) { doing_ = what; }
  const std::vector<std::string>& blocks() const { return blocks_; }
  qint64 longest() const { return longest_; }

 private:
  int limit_ms_;
  QTimer beat_;
  QElapsedTimer clock_;
  sched_times sched_;
  sched_times::now_t last_;
  std::string doing_ = "start";
  std::vector<std::string> blocks_;
  qint64 longest_ = 0;
};

struct findings {
  int actions = 0;
  int edits_tried = 0, edits_opened = 0, edits_checked = 0;
  int faults = 0;
  int searches_left = 0;  // the automatic port search chosen, left for devsim's port
  std::vector<std::string> off_screen;  // the first sight of each window off the screen
  std::string off_devsim;               // the first sight of the program on another port
  std::string off_loopback;             // the first sight of a destination beyond the loopback
  std::string unreported;               // edits neither written nor told failed
};

class monkey {
 public:
  monkey(journey::driver& d, unsigned seed) : d_(d), rng_(seed), meter_(500) {}

  void run(int seconds) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < qint64(seconds) * 1000) {
      step s = choose();
      s.wait_ms = pick(10, 120);
      perform(s);
    }
  }

  void replay(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
      if (auto s = parse_step(line)) perform(*s);
  }

  std::vector<journey::tracked_edit>& edits() { return edits_; }
  findings& found() { return found_; }
  const block_meter& meter() const { return meter_; }

  // The program's port is devsim's, or none is open: empty; otherwise what it is.
  std::string port_off_devsim() {
    if (!robot_port_opened()) return {};
    if (vz::modem_via_udp()) {
      const vz::global_params& p = vz::gparams();
      if (p.udp_modem_ip == "127.0.0.1" && p.udp_modem_port == d_.sim().udp_port()) return {};
      return "UDP " + p.udp_modem_ip + ":" + std::to_string(p.udp_modem_port);
    }
    const std::string name = vz::modem_port_name();
    const std::string pty = d_.sim().pty();
    if (name.empty() || pty == name || pty == "/dev/" + name) return {};
    return name;
  }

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

  QWidget* window_of(const std::string& id) {
    for (QWidget* w : d_.shown_windows())
      if (window_id(w) == id) return w;
    return nullptr;
  }

  // The network modem window's list makes addresses: its Add button appends the site's
  // default address and its cells take any typed one. Left alone, so that a click on its
  // Connect reaches only devsim's UDP address.
  static bool makes_addresses(const QWidget* w) {
    auto* form = w ? dynamic_cast<vz::Thubrex_udp_form*>(w->window()) : nullptr;
    if (!form) return false;
    const QWidget* grid = form->modems_grid;
    return w == static_cast<const QWidget*>(form->add_button) || w == grid || grid->isAncestorOf(w);
  }

  // A visible, enabled widget inside the window.
  QWidget* some_widget(QWidget* window) {
    std::vector<QWidget*> inside;
    for (QWidget* w : window->findChildren<QWidget*>())
      if (w->isVisible() && w->isEnabled() && w->width() > 2 && w->height() > 2 && !makes_addresses(w))
        inside.push_back(w);
    inside.push_back(window);
    return one_of(inside);
  }

  QPoint some_point(QWidget* w) {
    return {pick(1, std::max(1, w->width() - 2)), pick(1, std::max(1, w->height() - 2))};
  }

  // ---- Choosing a step ----

  step choose() {
    const int r = pick(0, 99);
    if (r < 30) return mouse(1, 0);
    if (r < 40) return mouse(2, 0);
    if (r < 48) return mouse(1, 1);
    if (r < 55) return wheel();
    if (r < 67) return key();
    if (r < 74) return menu_item();
    if (r < 78) return fault();
    if (r < 84) return device_button();
    if (r < 89) return map_item();
    if (r < 93) return close_window();
    return edit();
  }

  step on_widget(const char* kind) {
    step s;
    s.kind = kind;
    QWidget* win = some_window();
    if (!win) return s;
    QWidget* w = some_widget(win);
    const QPoint at = some_point(w);
    s.window = window_id(win);
    s.path = widget_path(w);
    s.x = at.x();
    s.y = at.y();
    return s;
  }

  step mouse(int button, int dbl) {
    step s = on_widget("mouse");
    s.a = button;
    s.b = dbl;
    return s;
  }

  step wheel() {
    step s = on_widget("wheel");
    s.a = pick(0, 1) ? 120 : -120;
    return s;
  }

  step key() {
    static const std::vector<int> keys = {Qt::Key_Escape,    Qt::Key_Return, Qt::Key_Up,     Qt::Key_Down,
                                          Qt::Key_Left,      Qt::Key_Right,  Qt::Key_Tab,    Qt::Key_Space,
                                          Qt::Key_M,         Qt::Key_P,      Qt::Key_1,      Qt::Key_5,
                                          Qt::Key_0,         Qt::Key_Minus,  Qt::Key_Period, Qt::Key_Delete,
                                          Qt::Key_Backspace, Qt::Key_A,      Qt::Key_Z,      Qt::Key_Y};
    step s;
    s.kind = "key";
    s.a = keys[size_t(pick(0, int(keys.size()) - 1))];
    const int m = pick(0, 9);
    // Ctrl+W saves a screenshot and Ctrl+Q would end the run: both left out.
    if (m == 0 && s.a != Qt::Key_W && s.a != Qt::Key_Q) s.b = int(Qt::ControlModifier);
    if (m == 1) s.b = int(Qt::ShiftModifier);
    return s;
  }

  step menu_item() {
    step s;
    s.kind = "menu";
    std::vector<journey::driver::menu_entry> items;
    for (const auto& e : d_.menu_items()) {
      bool shown = e.action->isVisible() && e.action->isEnabled();
      for (QMenu* m : e.menus) shown = shown && m->menuAction()->isVisible() && m->menuAction()->isEnabled();
      // Exit ends the run; the first-start test is its own journey.
      if (shown && !e.path.endsWith("Exit")) items.push_back(e);
    }
    if (!items.empty()) s.text = one_of(items).path.toStdString();
    return s;
  }

  step fault() {
    static const std::vector<std::string> faults = {"fault silence 3",     "fault silence 10",
                                                    "fault silence 25",    "fault exception 1 2",
                                                    "fault exception 3 1", "fault exception 4 6"};
    std::vector<std::string> f = faults;
    step s;
    s.kind = "fault";
    s.text = one_of(f);
    return s;
  }

  step device_button() {
    std::vector<int> addresses = {0, 3, 4, 7, 8};
    step s;
    s.kind = "device";
    s.a = one_of(addresses);
    s.b = pick(0, 2);
    return s;
  }

  step map_item() {
    std::vector<int> addresses = {3, 4, 7, 8};
    step s;
    s.kind = "map";
    s.a = one_of(addresses);
    s.b = pick(0, 1);
    s.c = pick(0, 4) == 0;
    return s;
  }

  step close_window() {
    step s;
    s.kind = "close";
    QWidget* w = some_window();
    if (w && w != d_.main()) s.window = window_id(w);
    return s;
  }

  step edit() {
    std::vector<int> beacons = {3, 4};
    step s;
    s.kind = "edit";
    s.a = one_of(beacons);
    s.text = std::to_string(pick(1, 99));
    return s;
  }

  // ---- Performing a step ----

  void perform(const step& s) {
    journey::actions().add(step_line(s));
    meter_.doing(step_line(s));
    ++found_.actions;
    act(s);
    d_.run_for(s.wait_ms);
    watch();
  }

  void act(const step& s) {
    if (s.kind == "mouse" || s.kind == "wheel") {
      QWidget* win = window_of(s.window);
      QWidget* w = win ? widget_at(win, s.path) : nullptr;
      if (!w || !w->isVisible() || makes_addresses(w)) return;
      if (QLineEdit* field = destination_field(w)) return type_destination(field, s.x + s.y);
      const QPoint at(s.x, s.y);
      journey::actions().add(std::string(s.kind == "wheel" ? "wheel"
                                         : s.b             ? "double click"
                                         : s.a == 2        ? "right click"
                                                           : "click") +
                             " " + w->metaObject()->className() + " \"" + w->objectName().toStdString() +
                             "\" in \"" + win->windowTitle().toStdString() + "\"");
      if (s.kind == "wheel") {
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, s.a), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
      } else if (s.b) {
        // Whole, with its release: the toolkit's test double click alone leaves the button held.
        d_.click(w, at, s.a == 2 ? Qt::RightButton : Qt::LeftButton, true);
      } else {
        QTest::mouseClick(w, s.a == 2 ? Qt::RightButton : Qt::LeftButton, Qt::NoModifier, at);
      }
    } else if (s.kind == "key") {
      QWidget* target = QApplication::focusWidget();
      if (!target) target = some_window();
      if (!target || makes_addresses(target)) return;
      if (QLineEdit* field = destination_field(target)) return type_destination(field, s.a);
      d_.key(target, s.a, Qt::KeyboardModifiers(s.b));
    } else if (s.kind == "menu") {
      if (s.text.empty()) return;
      for (const auto& e : d_.menu_items())
        if (e.path.toStdString() == s.text && e.action->isVisible() && e.action->isEnabled()) {
          d_.click_menu_item(e.action);
          break;
        }
    } else if (s.kind == "fault") {
      ++found_.faults;
      d_.devsim_send(s.text);
    } else if (s.kind == "device") {
      if (d_.device_button(s.a).isNull() || !d_.device_bar()) return;
      d_.click_device(s.a, s.b == 1 ? Qt::RightButton : Qt::LeftButton, s.b == 2);
    } else if (s.kind == "map") {
      const QPoint at = d_.map_item(s.a);
      if (at.isNull() || !d_.map_image() || !d_.map_image()->rect().contains(at)) return;
      d_.click_map(at, s.b ? Qt::RightButton : Qt::LeftButton, s.c != 0);
    } else if (s.kind == "close") {
      QWidget* w = s.window.empty() ? nullptr : window_of(s.window);
      if (!w || w == d_.main()) return;
      journey::actions().add("close window \"" + w->windowTitle().toStdString() + "\"");
      w->close();
    } else if (s.kind == "edit") {
      ++found_.edits_tried;
      ready_for_edit(s.a);
      bool opened = false;
      if (auto e = journey::edit_setting(d_, s.a, journey::kSoakRow, QString::fromStdString(s.text), 3000,
                                         journey::kSoakGroup, &opened))
        edits_.push_back(*e);
      if (opened) ++found_.edits_opened;
    }
  }

  // What an operator does before editing a beacon's setting: leaves the user mode, whose rows
  // take no edits, with the "Advanced mode" item (the monkey's menu steps toggle it), opens
  // the parameter panel from its menu item when it is not shown (its close steps close it
  // too), brings the beacon's button back onto the device bar's page (its wheel and page
  // clicks scroll the bar past it), turns the map's stream off (the program's first change
  // does so anyway), and waits, up to 10 s, until the beacon is awake and read.
  void ready_for_edit(int address) {
    if (vz::get_interface_mode() == 0)
      if (QAction* item = d_.menu_item("Advanced mode")) {
        journey::actions().add("edit: the advanced mode from its menu item");
        d_.click_menu_item(item);
      }
    vz::Tvodudoduz_symb_form* panel = journey::parameter_panel();
    if (panel && !panel->isVisible())
      if (QAction* item = d_.menu_item("Symbolic vodudoduz")) {
        journey::actions().add("edit: the parameter panel opened from its menu item");
        d_.click_menu_item(item);
        d_.wait_until([&] { return panel->isVisible(); }, 3000);
      }
    QWidget* bar = d_.device_bar();
    auto* up = bar ? bar->window()->findChild<QAbstractButton*>("butons_page_up") : nullptr;
    for (int i = 0; up && i < 20 && d_.device_button(address).isNull() && up->isVisible() && up->isEnabled();
         ++i) {
      const int32_t before = d_.devices().device_bar_offset;
      journey::actions().add("edit: the device bar a row up from row " + std::to_string(before));
      d_.click(up, up->rect().center());
      d_.run_for(20);
      if (d_.devices().device_bar_offset >= before && before > 0) {
        journey::actions().add("edit: the up arrow left the bar at row " +
                               std::to_string(d_.devices().device_bar_offset));
        break;
      }
    }
    d_.stop_stream();
    d_.wait_until(
        [&] { return d_.device_ready(address) && !d_.device_button(address).isNull() && !d_.stream_on(); },
        10000);
  }

  // A click or a key on a destination field types a loopback address into it in place of
  // what the step would do there (set whole, so that no undo brings back a part of it), and
  // Return takes it.
  void type_destination(QLineEdit* field, int pick) {
    if (!field->isEnabled()) return;
    const QString text = loopback_destination(field, pick);
    journey::actions().add("type \"" + text.toStdString() + "\" into the destination in \"" +
                           field->window()->windowTitle().toStdString() + "\"");
    journey::activate_for_click(field);
    field->setFocus();
    field->setText(text);
    d_.key(field, Qt::Key_Return);
  }

  // "Disconnect" in the network modem window (or "COM port (auto)") sends the program to
  // the automatic port search, as the operator asked; on this network it finds nothing,
  // since the sysfs tree is empty, and the rest of the run would reach no device. An
  // operator would choose the modem's port again; the soak does, and says so. Its choice
  // waits while an exchange holds the port, and a later click of the operator's (Connect,
  // Disconnect once more) takes its place: the search found chosen with no choice waiting
  // is chosen away again, however often.
 public:
  void choose_devsim_after_search() {
    const vz::port_connection_state& connection = vz::port_connection();
    const bool searching = !connection.udp_mode && connection.chosen_port_name.empty();
    if (!searching || connection.waiting_choice) return;
    ++found_.searches_left;
    journey::actions().add("watch: the automatic port search chosen by action " + std::to_string(found_.actions) +
                           "; devsim's port chosen again");
    vz::port_choose_serial(d_.sim().pty());
  }

 private:
  // What the run's watch looks at after every step: the port, the destinations and the windows.
  void watch() {
    if (found_.off_loopback.empty()) {
      const std::string off = destinations_off_loopback();
      if (!off.empty()) {
        found_.off_loopback =
            "a destination beyond the loopback after action " + std::to_string(found_.actions) + ": " + off;
        journey::actions().add("watch: " + found_.off_loopback);
      }
    }
    // Each time the port closes or opens again goes into the action list with what the
    // status bar says, so that a run ending with no port shows where and how it lost it.
    const bool open = robot_port_opened();
    if (open != port_was_open_) {
      port_was_open_ = open;
      journey::actions().add(std::string("watch: the port ") + (open ? "open again" : "closed") +
                             " after action " + std::to_string(found_.actions) + ": \"" +
                             d_.status_text(0).toStdString() + "\"");
    }
    choose_devsim_after_search();
    if (found_.off_devsim.empty()) {
      const std::string port = port_off_devsim();
      if (!port.empty()) {
        found_.off_devsim = "the program on " + port + " after action " + std::to_string(found_.actions);
        journey::actions().add("watch: " + found_.off_devsim);
      }
    }
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (QWidget* w : d_.shown_windows()) {
      const QRect g = w->frameGeometry();
      if (screen.contains(g)) continue;
      const std::string title = w->windowTitle().toStdString();
      bool seen = false;
      for (const std::string& o : found_.off_screen) seen = seen || o.rfind("\"" + title + "\"", 0) == 0;
      if (seen) continue;
      // The class and name tell an untitled popup or tip from one of the program's windows.
      found_.off_screen.push_back("\"" + title + "\" at " + std::to_string(g.x()) + "," +
                                  std::to_string(g.y()) + " " + std::to_string(g.width()) + "x" +
                                  std::to_string(g.height()) + " (" + w->metaObject()->className() +
                                  (w->objectName().isEmpty() ? "" : " " + w->objectName().toStdString()) +
                                  ", on a screen of " + std::to_string(screen.width()) + "x" +
                                  std::to_string(screen.height()) + ")");
      journey::actions().add("watch: window off the screen: " + found_.off_screen.back());
    }
  }

  journey::driver& d_;
  std::mt19937 rng_;
  block_meter meter_;
  findings found_;
  std::vector<journey::tracked_edit> edits_;
  bool port_was_open_ = true;
};

int percent(int part, int whole) { return whole ? 100 * part / whole : 0; }

TEST(soak, monkey) {
  const char* seconds = std::getenv("VZ_SOAK_SECONDS");
  const char* seed_text = std::getenv("VZ_SOAK_SEED");
  const char* replay = std::getenv("VZ_SOAK_REPLAY");
  const bool replaying = replay && *replay;
  if (!replaying && (!seconds || !seed_text)) GTEST_SKIP() << "runs from scripts/soak";
  const unsigned seed = seed_text ? unsigned(std::strtoul(seed_text, nullptr, 10)) : 0;
  const char* rss_text = std::getenv("VZ_SOAK_RSS_MB");
  const int rss_bound_mb = rss_text && std::atoi(rss_text) > 0 ? std::atoi(rss_text) : 400;
  const std::string name =
      replaying ? std::string("soak replay of ") + replay : "soak seed " + std::to_string(seed);
  std::printf("%s%s\n", name.c_str(), replaying ? "" : (std::string(" for ") + seconds + " s").c_str());
  std::fflush(stdout);
  journey::report_crashes(name);
  journey::run_options o;
  o.devsim_args = {"--type",      "48",          "--fw",        "8.66.0",   "--device",
                   "3:56:8.66.0", "--device",    "4:56:8.66.0", "--device", "7:57:8.66.0",
                   "--device",    "8:57:8.66.0", "--stream",    "positions"};
  findings found;
  std::vector<std::string> blocks;
  qint64 longest_block = 0;
  std::string off_devsim_at_end;
  std::string stall_samples_kept;
  std::vector<std::string> stall_samples;
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000);
    d.close_dialogs_after(500);
    d.start_stream();
    monkey m(d, seed);
    if (replaying)
      m.replay(replay);
    else
      m.run(std::atoi(seconds));
    blocks = m.meter().blocks();
    longest_block = m.meter().longest();
    // The faults end; every edit has had time to go out or to be reported failed.
    journey::actions().add("soak: checking the edits");
    found = m.found();
    found.unreported = journey::unchecked_edits(d, m.edits());
    found.edits_checked = int(m.edits().size());
    // The program is still on devsim's port (or finds it again after the last fault).
    d.wait_until(
        [&] {
          m.choose_devsim_after_search();
          return robot_port_opened() && m.port_off_devsim().empty();
        },
        30000);
    if (!robot_port_opened())
      off_devsim_at_end = "no port open at the end (the status bar: \"" + d.status_text(0).toStdString() + "\")";
    else
      off_devsim_at_end = m.port_off_devsim();
    // The program's own stall samples (where the GUI thread stood in each stall over
    // 0.8 s) go beside the action file, since the program's folder goes with the run.
    const char* actions_file = std::getenv("VZ_JOURNEY_ACTIONS_FILE");
    const std::string samples = vz::program_file("_stall_samples.txt");
    std::error_code failed;
    if (std::ifstream in(samples); in) {
      for (std::string line; std::getline(in, line);)
        if (!line.empty()) stall_samples.push_back(line);
    }
    if (actions_file && *actions_file && std::filesystem::exists(samples, failed)) {
      stall_samples_kept = std::string(actions_file) + ".stall_samples.txt";
      std::filesystem::copy_file(samples, stall_samples_kept, std::filesystem::copy_options::overwrite_existing,
                                 failed);
      if (failed) stall_samples_kept = "not kept: " + failed.message();
    }
  });
  const int peak_mb = status_mb("VmHWM:");
  std::printf(
      "soak summary: %s, %d actions, edits tried %d opened %d (%d%%) checked %d, faults %d, GUI blocks over "
      "500 ms %zu "
      "(longest %lld ms), peak memory %d MB, windows off the screen %zu, port search chosen %d, on devsim "
      "throughout: %s\n",
      name.c_str(), found.actions, found.edits_tried, found.edits_opened,
      percent(found.edits_opened, found.edits_tried), found.edits_checked, found.faults, blocks.size(),
      static_cast<long long>(longest_block), peak_mb, found.off_screen.size(), found.searches_left,
      found.off_devsim.empty() && off_devsim_at_end.empty() ? "yes" : "NO");
  if (!stall_samples_kept.empty()) std::printf("soak: the program's stall samples: %s\n", stall_samples_kept.c_str());
  std::fflush(stdout);
  // A check named in VZ_SOAK_REPORT_ONLY (edits, port, screen, blocks, stalls, memory) is
  // told in the summary and below but fails nothing: for a fault known and not mended yet.
  const char* only_text = std::getenv("VZ_SOAK_REPORT_ONLY");
  const std::string report_only = only_text ? only_text : "";
  // The failed checks are said again after the action list, so that a log cut in its
  // middle still ends with why the soak failed.
  std::vector<std::string> failed_checks;
  const auto check = [&](const char* name, bool good, const std::string& what) {
    if (good) return;
    if (report_only.find(name) != std::string::npos) {
      std::printf("soak: reported only (%s): %s\n", name, what.c_str());
    } else {
      ADD_FAILURE() << what;
      failed_checks.push_back(std::string(name) + ": " + what);
    }
  };
  check("edits", found.unreported.empty(), found.unreported);
  check("port", found.off_devsim.empty(), found.off_devsim);
  check("port", off_devsim_at_end.empty(), "at the end: " + off_devsim_at_end);
  check("port", found.off_loopback.empty(), found.off_loopback);
  std::string off;
  for (const std::string& w : found.off_screen) off += "  " + w + "\n";
  check("screen", found.off_screen.empty(), "windows off the screen:\n" + off);
  std::string b;
  for (const std::string& x : blocks) b += "  " + x + "\n";
  check("blocks", blocks.empty(), "the GUI thread blocked over 500 ms:\n" + b);
  // The program's own sampler saw its GUI heartbeat older than 0.8 s: a stall the program
  // itself would act on (it takes silences for its own fault), whether or not the beat
  // above saw it.
  std::string st;
  for (size_t i = 0; i < stall_samples.size() && i < 5; ++i) st += "  " + stall_samples[i] + "\n";
  check("stalls", stall_samples.empty(),
        "the program's stall sampler wrote " + std::to_string(stall_samples.size()) + " lines (" +
            (stall_samples_kept.empty() ? std::string("not kept") : stall_samples_kept) + "), the first:\n" + st);
  check("memory", peak_mb <= rss_bound_mb,
        "resident memory peaked at " + std::to_string(peak_mb) + " MB, over the bound of " +
            std::to_string(rss_bound_mb) + " MB");
  EXPECT_EQ(rc, 0);
  std::fflush(stdout);
  if (HasFailure()) {
    std::printf("%s\n", name.c_str());
    std::fflush(stdout);
    journey::actions().write_last(1);
    for (const std::string& f : failed_checks) std::printf("soak: failed check %s\n", f.c_str());
    if (rc != 0) std::printf("soak: the program ended with %d\n", rc);
  }
  std::printf("%s: %s\n", name.c_str(), HasFailure() ? "FAILED" : "nothing found");
}

}  // namespace
