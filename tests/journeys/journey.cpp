#include "journeys/journey.h"

#include <algorithm>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "app/shell/main_window.h"
#include "app/shell/startup.h"
#include "app/shell/status_bar.h"
#include "base/util/open_hook.h"
#include "base/util/program_folder.h"
#include "app/widgets/device_bar_widget.h"
#include "app/widgets/messages_panel.h"
#include "devices/records/device_model.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"
#include "map/window/toolbar_cells.h"
#include "program/wiring/wiring.h"

namespace journey {

// ---- The action log ----

void action_log::add(const std::string& line) {
  std::lock_guard<std::mutex> lock(adding_);
  // The whole run, for a failure whose cause lies further back than the kept lines.
  static FILE* whole = [] {
    const char* path = std::getenv("VZ_JOURNEY_ACTIONS_FILE");
    return path && *path ? std::fopen(path, "w") : nullptr;
  }();
  const uint64_t n = count_.load(std::memory_order_relaxed) + 1;
  char* slot = lines_[n % kKept];
  const int written = std::snprintf(slot, kLineMax, "  %llu: %s\n", static_cast<unsigned long long>(n), line.c_str());
  if (written >= int(kLineMax)) std::memcpy(slot + kLineMax - 5, "...\n", 5);  // cut, still one line
  count_.store(n, std::memory_order_release);
  if (whole) {
    std::fprintf(whole, "%llu: %s\n", static_cast<unsigned long long>(n), line.c_str());
    std::fflush(whole);
  }
}

void action_log::write_last(int fd) const {
  const uint64_t n = count_.load(std::memory_order_acquire);
  const uint64_t from = n > kKept ? n - kKept + 1 : 1;
  write_text(fd, "the last 50 actions:\n");
  for (uint64_t i = from; i <= n; ++i) {
    const char* slot = lines_[i % kKept];
    write_all(fd, slot, ::strnlen(slot, kLineMax));
  }
}

void write_all(int fd, const char* text, size_t length) {
  while (length > 0) {
    const ssize_t done = ::write(fd, text, length);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    text += done;
    length -= size_t(done);
  }
}

void write_text(int fd, const char* text) { write_all(fd, text, std::strlen(text)); }

action_log& actions() {
  static action_log log;
  return log;
}

// ---- The crash report ----

namespace {

char g_crash_line[160];
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void on_crash(int sig) {
  // Every crash signal goes back to its default first: a fault inside this handler, or the
  // abort of a failure it meets, ends the run instead of coming back here.
  for (int s : kCrashSignals) ::signal(s, SIG_DFL);
  write_text(2, g_crash_line);
  actions().write_last(2);
  ::raise(sig);
}

}  // namespace

void report_crashes(const std::string& heading) {
  std::snprintf(g_crash_line, sizeof g_crash_line, "\n%s: the program crashed\n", heading.c_str());
  struct sigaction sa {};
  sa.sa_handler = &on_crash;
  sa.sa_flags = SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int s : kCrashSignals) sigaddset(&sa.sa_mask, s);
  for (int s : kCrashSignals) ::sigaction(s, &sa, nullptr);
}

// ---- The stall watchdog ----

namespace {

pthread_t g_gui_thread;
char g_pid_text[24];  // formatted before any stall: the report allocates nothing

// Runs on the GUI thread when the watchdog signals it: where it stands, to standard error.
void print_own_stack(int) {
  write_text(2, "\n=== the GUI thread's stack (backtrace) ===\n");
  void* frames[64];
  const int n = backtrace(frames, 64);
  backtrace_symbols_fd(frames, n, 2);
}

// The GUI thread's stack with source lines, by gdb when the machine has it; false without.
bool print_stack_by_gdb() {
  if (::access("/usr/bin/gdb", X_OK) != 0) return false;
  write_text(2, "\n=== the GUI thread's stack (gdb) ===\n");
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(2, 1);
    ::execl("/usr/bin/timeout", "timeout", "30", "/usr/bin/gdb", "-batch", "-nx", "-p", g_pid_text, "-ex",
            "thread 1", "-ex", "bt", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

struct stall_watchdog::state {
  std::mutex m;
  std::condition_variable cv;
  bool stop = false;
  std::atomic<uint64_t> answered{0};
  std::thread thread;
};

stall_watchdog::stall_watchdog(int limit_ms) : s_(std::make_shared<state>()) {
  g_gui_thread = pthread_self();
  std::snprintf(g_pid_text, sizeof g_pid_text, "%d", int(::getpid()));
  void* warm[4];
  backtrace(warm, 4);  // loads the unwinder now, not inside the signal handler
  struct sigaction sa {};
  sa.sa_handler = &print_own_stack;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGUSR2, &sa, nullptr);
  // The report's first line, ready before it is needed: a GUI thread stalled inside the
  // allocator or holding standard error's lock must not stall the report too.
  static char stall_line[96];
  std::snprintf(stall_line, sizeof stall_line, "\nSTALL: the GUI thread did not answer a probe within %d ms\n",
                limit_ms);
  auto s = s_;
  s->thread = std::thread([s, limit_ms] {
    uint64_t asked = 0;
    std::unique_lock<std::mutex> lock(s->m);
    while (!s->stop) {
      ++asked;
      const uint64_t this_probe = asked;
      QMetaObject::invokeMethod(
          qApp, [s, this_probe] { s->answered = this_probe; }, Qt::QueuedConnection);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
      while (!s->stop && s->answered < this_probe && std::chrono::steady_clock::now() < deadline)
        s->cv.wait_for(lock, std::chrono::milliseconds(20));
      if (s->stop) break;
      if (s->answered < this_probe) {
        write_text(2, stall_line);
        pthread_kill(g_gui_thread, SIGUSR2);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        print_stack_by_gdb();
        actions().write_last(2);
        write_text(2, "STALL: the run ends here (a deadlock is a failure)\n");
        ::_exit(3);
      }
      s->cv.wait_for(lock, std::chrono::milliseconds(250));
    }
  });
}

stall_watchdog::~stall_watchdog() { stop(); }

void stall_watchdog::stop() {
  {
    std::lock_guard<std::mutex> lock(s_->m);
    s_->stop = true;
  }
  s_->cv.notify_all();
  if (s_->thread.joinable()) s_->thread.join();
}

// ---- The run ----

namespace {

program_run* g_run = nullptr;

// The offscreen platform's one screen, of the given size.
std::string screen_config(const std::string& folder, int w, int h) {
  const std::string path = folder + "/screen.json";
  std::ofstream(path) << "{ \"screens\": [ { \"name\": \"journey\", \"x\": 0, \"y\": 0, \"width\": " << w
                      << ", \"height\": " << h << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n";
  return path;
}

}  // namespace

QStringList with_network_modem(const QStringList& devsim_args) {
  return devsim_args.contains("--udp") ? devsim_args : devsim_args + QStringList{"--udp", "0"};
}

std::vector<std::string> loopback_settings(const std::vector<std::string>& lines, uint16_t udp_port) {
  std::vector<std::string> out = lines;
  const auto has = [&](const std::string& key) {
    for (const std::string& l : lines)
      if (l.rfind(key, 0) == 0) return true;
    return false;
  };
  // The network modem list holds devsim's UDP address alone (the built-in entry is a site's
  // address), unless the journey keeps a list of its own.
  if (!has("udp_modem_ip") && !has("udp_modems_count")) {
    const std::string port = std::to_string(udp_port);
    for (const std::string& l : std::vector<std::string>{"udp_modem_ip= 127.0.0.1", "udp_modem_port= " + port,
                                                         "udp_modems_count= 1", "udp_modem_sel= 0",
                                                         "udp_modem_1_ip= 127.0.0.1", "udp_modem_1_port= " + port})
      out.push_back(l);
  }
  // The public host is not pinged.
  if (!has("ping_internet")) out.push_back("ping_internet= 0");
  return out;
}

namespace {

// The expiry each message of the map window's lists had at the last sample, by its text.
std::map<std::string, double> g_message_expiries;

// Tells of each window as it is shown.
class show_watch : public QObject {
 public:
  explicit show_watch(std::function<void(QWidget*)> shown) : shown_(std::move(shown)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
      shown_(static_cast<QWidget*>(o));
    return false;
  }

 private:
  std::function<void(QWidget*)> shown_;
};

}  // namespace

program_run::program_run(const run_options& options, const std::function<void(driver&)>& journey)
    : options_(options), journey_(journey) {
  // The user's home of the run's own: the list of installs, the toolkit's file dialog state
  // and anything else kept per user are neither read from the machine's home nor left in it.
  // Set before anything (the toolkit's settings among them) looks the folders up.
  const std::string user_home = home_.path() + "/user";
  for (const auto& [variable, folder] :
       {std::pair{"HOME", ""}, std::pair{"XDG_CONFIG_HOME", "/.config"},
        std::pair{"XDG_DATA_HOME", "/.local/share"}, std::pair{"XDG_CACHE_HOME", "/.cache"}}) {
    std::filesystem::create_directories(user_home + folder);
    setenv(variable, (user_home + folder).c_str(), 1);
  }
  const std::string program_home = home_.path() + "/program";
  setenv("VODUDODUZ_HOME", program_home.c_str(), 1);
  setenv("TESSARO_HOME", home_.path().c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
  const std::string platform =
      "offscreen:configfile=" + screen_config(runtime_.path(), options.screen_width, options.screen_height);
  setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  unsetenv("VODUDODUZ_TEST_QUIT_MS");
  // The program sees no serial port of the machine: the port search, the port lists and the
  // "Modem port" dialog's probes walk an empty sysfs tree of the run's own. devsim's
  // terminal reaches the program as the port named at start (by its path under /dev).
  const std::string sysfs = runtime_.path() + "/machine/sys";
  std::filesystem::create_directories(sysfs + "/class/tty");
  setenv("TESSARO_SYSFS_ROOT", sysfs.c_str(), 1);
  sim_ = std::make_unique<testsupport::devsim_process>(with_network_modem(options.devsim_args));
}

testsupport::devsim_process& program_run::restart_sim(const QStringList& args) {
  if (sim_) old_sims_.push_back(std::move(sim_));
  sim_ = std::make_unique<testsupport::devsim_process>(with_network_modem(args));
  return *sim_;
}

int program_run::exec() {
  if (!sim_->serving()) {
    ADD_FAILURE() << "devsim did not start";
    return -1;
  }
  {
    const std::string folder = home_.path() + "/program";
    std::filesystem::create_directories(folder);
    std::ofstream settings(folder + "/global_params.ini", std::ios::binary);
    for (const std::string& line : loopback_settings(options_.settings_lines, sim_->udp_port()))
      settings << line << "\r\n";
  }
  if (options_.before_start) options_.before_start();
  g_run = this;
  vz::set_after_startup([](QMainWindow* main) { g_run->after_startup(main); });
  std::string name = "vodudoduz", port = options_.port.empty() ? sim_->pty() : options_.port;
  std::vector<char*> argv = {name.data()};
  if (options_.port_argument) argv.push_back(port.data());
  argv.push_back(nullptr);
  int argc = int(argv.size()) - 1;
  const int rc = vz::run_program(argc, argv.data(), &vz::wire_program);
  if (options_.after_end) options_.after_end();
  report_stall_samples();
  if (watchdog_) watchdog_->stop();
  vz::set_after_startup(nullptr);
  g_run = nullptr;
  return rc;
}

// The program's own stall sampler writes a line for every GUI wait over 800 ms. A run tells
// how many it wrote; with VZ_JOURNEY_STALLS naming a file, each run that wrote any adds a line
// there, so a whole set of journeys can be judged on it. Machine load alone can make such a
// wait, so a run is not failed for it.
void program_run::report_stall_samples() {
  std::ifstream in(vz::program_file("_stall_samples.txt"));
  std::string line, first;
  int lines = 0;
  while (std::getline(in, line))
    if (!line.empty() && lines++ == 0) first = line;
  if (lines == 0) return;
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "?";
  std::printf("journey: the program's stall samples: %d lines, the first: %s\n", lines, first.c_str());
  if (const char* log = std::getenv("VZ_JOURNEY_STALLS"); log && *log) {
    std::ofstream out(log, std::ios::app);
    out << name << ": " << lines << " lines, the first: " << first << "\n";
  }
}

void program_run::after_startup(QMainWindow* main_window) {
  main = main_window;
  clock_.start();
  g_message_expiries.clear();
  // A run starts no browser or file manager (and so reaches nothing beyond the loopback):
  // it acts as a desktop that has none (nothing opens), and the asks are kept among the actions.
  vz::open_document_hook() = [](const std::string& path) {
    actions().add("desktop asked to open " + path);
    return false;
  };
  driver_ = std::make_unique<driver>(*this);
  watchdog_ = std::make_unique<stall_watchdog>();
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, [this] { watchdog_->stop(); });
  // The program keeps some dialogs and shows them again (the colour dialog serves every
  // device): one closed and shown again between two looks of the closer is the same widget,
  // but has stood only since its new showing.
  show_watch_ = std::make_unique<show_watch>([this](QWidget* w) {
    open_.erase(std::remove_if(open_.begin(), open_.end(), [w](const open_dialog& o) { return o.w == w; }),
                open_.end());
  });
  qApp->installEventFilter(show_watch_.get());
  auto* closer = new QTimer(main);
  QObject::connect(closer, &QTimer::timeout, [this] { close_dialogs_tick(); });
  closer->start(100);
  actions().add("start-up finished");
  journey_(*driver_);
  actions().add("closing the main window");
  // A question the close asks (changes not applied) is answered by the dialog closer.
  driver_->close_dialogs_after(300);
  main->close();
}

// A modal dialog or a popup left standing is closed once it has stood long enough since it
// was last shown.
void program_run::close_dialogs_tick() {
  if (!driver_) return;
  sample_messages();
  std::vector<QWidget*> standing;
  if (QWidget* m = QApplication::activeModalWidget()) standing.push_back(m);
  if (QWidget* p = QApplication::activePopupWidget()) standing.push_back(p);
  std::vector<open_dialog> still;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  for (QWidget* w : standing) {
    qint64 since = now;
    for (const open_dialog& o : open_)
      if (o.w == w) since = o.since;
    if (now - since < driver_->dialog_close_ms()) {
      still.push_back({w, since});
      continue;
    }
    closed_dialog c{w->windowTitle(), {}, driver_->clock_ms()};
    if (auto* box = qobject_cast<QMessageBox*>(w)) c.text = box->text();
    driver_->closed_.push_back(c);
    actions().add("closed dialog \"" + c.title.toStdString() + "\" " + c.text.left(120).toStdString());
    QWidget* over = w->parentWidget() ? w->parentWidget()->window() : main;
    if (auto* d = qobject_cast<QDialog*>(w))
      d->reject();
    else
      w->close();
    // A window manager gives the activation back to the window the dialog stood over; the
    // offscreen platform leaves no window active, and the operator's next entry would find
    // no focus.
    if (!QApplication::activeWindow() && over && over->isVisible()) over->activateWindow();
  }
  open_ = still;
}

// The message lists' lines, each kept with the time it came up: a line is kept again when
// it comes back after it was gone (an output's failure told a second time).
void program_run::sample_messages() {
  // A message put again while its line still stands (the same text told once more) keeps
  // its line and moves its expiry on: it counts as told again.
  std::map<std::string, double> expiries;
  if (vz::Tvodudoduz_graph_form* map = vz::map_window_form()) {
    for (vz::tmessages_list* list : {&map->messages_left(), &map->messages_right(), &map->info_messages_list()})
      for (const vz::tmessages_list_item* item : list->visible()) {
        if (item->text.empty() || item->expiry == 0) continue;
        const auto before = g_message_expiries.find(item->text);
        if (before != g_message_expiries.end() && item->expiry > before->second)
          driver_->messages_.push_back({driver_->clock_ms(), QString::fromStdString(item->text)});
        expiries[item->text] = std::max(expiries[item->text], item->expiry);
      }
  }
  g_message_expiries = std::move(expiries);
  QSet<QString> shown;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    for (auto* list : top->findChildren<vz::messages_panel*>()) {
      for (int i = 0; i < list->line_count(); ++i) {
        const QString line = list->line(i);
        if (line.trimmed().isEmpty() || shown.contains(line)) continue;
        shown.insert(line);
        if (!recent_lines_.contains(line)) driver_->messages_.push_back({driver_->clock_ms(), line});
      }
    }
  }
  recent_lines_ = shown;
}

int run_program_with(const run_options& options, const std::function<void(driver&)>& journey) {
  program_run run(options, journey);
  return run.exec();
}

// ---- The driver ----

QMainWindow* driver::main() const { return run_.main; }
testsupport::devsim_process& driver::sim() { return run_.sim(); }
vz::trobots_list& driver::devices() const { return vz::device_model_start(); }
vz::Tvodudoduz_graph_form* driver::map_window() const { return vz::map_window_form(); }

QAbstractButton* driver::stream_button() {
  QAbstractButton* stream = nullptr;
  wait_until(
      [&] {
        if (vz::Tvodudoduz_graph_form* f = map_window())
          for (QAbstractButton* b : f->findChildren<QAbstractButton*>())
            if (b->text().remove('&') == "Stream" && b->isVisible()) stream = b;
        return stream != nullptr;
      },
      10000);
  if (!stream) ADD_FAILURE() << "no Stream button on the map window";
  return stream;
}

void driver::start_stream() {
  QAbstractButton* stream = stream_button();
  if (!stream) return;
  actions().add("Stream button");
  click(stream, stream->rect().center());
}

bool driver::stream_on() const {
  vz::Tvodudoduz_graph_form* f = map_window();
  return f && f->stream_capture_on();
}

void driver::stop_stream() {
  if (!stream_on()) return;
  QAbstractButton* stream = stream_button();
  if (!stream) return;
  actions().add("Stream button (off)");
  click(stream, stream->rect().center());
}

bool driver::wait_until(const std::function<bool()>& cond, int ms) {
  QElapsedTimer t;
  t.start();
  for (;;) {
    if (cond()) return true;
    if (t.elapsed() > ms) return false;
    run_for(20);
  }
}

void driver::run_for(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

std::vector<QWidget*> driver::shown_windows() const {
  std::vector<QWidget*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !qobject_cast<QMenu*>(w)) out.push_back(w);
  return out;
}

QWidget* driver::window(const QString& title_or_name) const {
  for (QWidget* w : shown_windows())
    if (w->objectName() == title_or_name || w->windowTitle().contains(title_or_name, Qt::CaseInsensitive)) return w;
  return nullptr;
}

QString driver::status_text(int panel) const {
  auto* m = dynamic_cast<vz::Tmainform*>(main());
  return m ? m->statusbar_main()->panel_text(panel) : QString();
}

namespace {

QString plain_caption(const QAction* a) {
  QString t = a->text();
  t.remove('&');
  return t;
}

void collect_menu(QMenu* menu, const QString& path, std::vector<QMenu*> chain,
                  std::vector<driver::menu_entry>& out) {
  chain.push_back(menu);
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    const QString p = path + " > " + plain_caption(a);
    if (a->menu())
      collect_menu(a->menu(), p, chain, out);
    else
      out.push_back({p, a, chain});
  }
}

}  // namespace

std::vector<driver::menu_entry> driver::menu_items() const {
  std::vector<menu_entry> out;
  QMenuBar* bar = main()->menuBar();
  for (QAction* header : bar->actions())
    if (header->menu()) collect_menu(header->menu(), plain_caption(header), {}, out);
  return out;
}

QAction* driver::menu_item(const QString& caption) const {
  for (const menu_entry& e : menu_items())
    if (e.path.endsWith(caption)) return e.action;
  return nullptr;
}

bool driver::click_menu_item(QAction* item) {
  std::vector<menu_entry> all = menu_items();
  const menu_entry* entry = nullptr;
  for (const menu_entry& e : all)
    if (e.action == item) entry = &e;
  if (!entry) return false;
  QMenuBar* bar = main()->menuBar();
  const int keep = dialog_close_ms_;
  dialog_close_ms_ = 60000;  // the menus being opened stay open
  actions().add("menu " + entry->path.toStdString());
  bool reached = true;
  // A menu opens within a frame on a quiet machine; the bound only ends a wait that will
  // never succeed, and a loaded machine (a parallel test run) can take seconds.
  constexpr int kMenuOpenMs = 15000;
  // The menu bar's header opens the first menu; each submenu opens from its parent's item.
  const QRect header = bar->actionGeometry(entry->menus.front()->menuAction());
  if (header.isEmpty()) reached = false;
  if (reached) {
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, header.center());
    reached = wait_until([&] { return entry->menus.front()->isVisible(); }, kMenuOpenMs);
  }
  for (size_t i = 1; reached && i < entry->menus.size(); ++i) {
    QMenu* parent = entry->menus[i - 1];
    QMenu* sub = entry->menus[i];
    const QRect r = parent->actionGeometry(sub->menuAction());
    QTest::mouseMove(parent, r.center());
    QTest::mouseClick(parent, Qt::LeftButton, Qt::NoModifier, r.center());
    reached = wait_until([&] { return sub->isVisible(); }, kMenuOpenMs);
  }
  if (reached) {
    QMenu* last = entry->menus.back();
    const QRect r = last->actionGeometry(item);
    QTest::mouseMove(last, r.center());
    dialog_close_ms_ = keep;
    QTest::mouseClick(last, Qt::LeftButton, Qt::NoModifier, r.center());
  } else {
    dialog_close_ms_ = keep;
    for (QMenu* m : entry->menus) m->close();
    item->trigger();
  }
  dialog_close_ms_ = keep;
  return reached;
}

vz::trobot_vodudoduz_parameters* driver::device(int address) const {
  vz::trobot_vodudoduz_parameters* found = nullptr;
  devices().for_each_device([&](vz::trobot_vodudoduz_parameters& d) {
    if (!found && d.radio_address == address) found = &d;
  });
  return found;
}

bool driver::device_ready(int address) const {
  const vz::trobot_vodudoduz_parameters* dev = device(address);
  return dev && dev->is_awake() && dev->version_known;
}

QWidget* driver::device_bar() const {
  for (QWidget* top : QApplication::topLevelWidgets())
    for (QWidget* w : top->findChildren<QWidget*>())
      if (dynamic_cast<vz::device_bar_widget*>(w) && w->isVisible()) return w;
  return nullptr;
}

QPoint driver::device_button(int address) const {
  vz::trobot_vodudoduz_parameters* d = device(address);
  if (!d || !d->button || !d->button->visible) return {};
  const vz::tbar_button& b = *d->button;
  const int dx = address == 0 ? 0 : vz::device_bar_widget::kSlotWidth;
  return {b.left + dx + b.width / 2, b.top + b.height / 2};
}

void driver::click_device(int address, Qt::MouseButton button, bool double_click) {
  actions().add("device button " + std::to_string(address) + (button == Qt::RightButton ? " right" : "") +
                (double_click ? " double" : ""));
  click(device_bar(), device_button(address), button, double_click);
}

QWidget* driver::map_image() const {
  vz::Tvodudoduz_graph_form* f = map_window();
  return f ? f->map_image() : nullptr;
}

QPoint driver::map_item(int address) const {
  vz::trobot_map_view* view = vz::current_map_view();
  if (!view) return {};
  vz::tdrawitem_ultrasound_beacon_calc* item = view->find_device_item(address);
  if (!item || !item->drawn_in_frame) return {};
  const vz::tvector_3d p = view->transform().forward_point(item->hit_position);
  return {int(p.x), int(p.y)};
}

void driver::click_map(QPoint at, Qt::MouseButton button, bool double_click) {
  actions().add("map " + std::to_string(at.x()) + "," + std::to_string(at.y()) +
                (button == Qt::RightButton ? " right" : "") + (double_click ? " double" : ""));
  click(map_image(), at, button, double_click);
}

void driver::press_cell(vz::toolbar_cell cell, const char* name) {
  vz::Tvodudoduz_graph_form* form = map_window();
  ASSERT_NE(form, nullptr);
  const vz::toolbar_layout layout = form->toolbar();
  ASSERT_TRUE(layout.visible(cell)) << "the \"" << name << "\" cell is not shown";
  const QPoint at(layout.left(cell) + vz::kCellWidth / 2, layout.top(cell) + layout.height(cell) / 2);
  ASSERT_EQ(form->cell_at(at.x(), at.y()), cell);
  actions().add(std::string("toolbar cell ") + name);
  click(map_image(), at);
}

void activate_for_click(QWidget* w) {
  QWidget* top = w ? w->window() : nullptr;
  if (!top || !top->isVisible() || QApplication::activeWindow() == top || QApplication::activeModalWidget()) return;
  top->activateWindow();
  (void)QTest::qWaitForWindowActive(top, 1000);
}

void driver::click(QWidget* w, QPoint at, Qt::MouseButton button, bool double_click, Qt::KeyboardModifiers mods) {
  if (!w) {
    ADD_FAILURE() << "no widget to click";
    return;
  }
  activate_for_click(w);
  QTest::mouseMove(w, at);
  if (button == Qt::RightButton && !double_click) {
    // A right press also asks for the context menu, as the window system's press does.
    QTest::mousePress(w, button, mods, at);
    if (w) {
      QContextMenuEvent menu(QContextMenuEvent::Mouse, at, w->mapToGlobal(at), mods);
      QCoreApplication::sendEvent(w, &menu);
    }
    if (w) QTest::mouseRelease(w, button, mods, at);
    return;
  }
  if (double_click) {
    // A double click as the platform delivers it: press, release, the double click, and its
    // release. The toolkit's test double click sends no release, so a button under it stays
    // held: one that repeats while held (the device bar's page arrows) would page for the
    // rest of the run.
    QPointer<QWidget> target(w);
    QTest::mouseClick(w, button, mods, at);
    QTest::mouseDClick(w, button, mods, at);
    if (target) QTest::mouseRelease(target, button, mods, at);
  } else {
    QTest::mouseClick(w, button, mods, at);
  }
}

void driver::key(QWidget* w, int key, Qt::KeyboardModifiers mods) {
  actions().add("key " + std::to_string(key) + " mods " + std::to_string(int(mods)));
  QTest::keyClick(w, Qt::Key(key), mods);
}

void driver::type(QWidget* w, const QString& text) {
  actions().add("type \"" + text.toStdString() + "\"");
  QTest::keyClicks(w, text);
}

void driver::answer_file_dialog(const std::string& path, bool& answered) {
  answered = false;
  auto* poll = new QTimer(main());
  const std::filesystem::path file(path);
  const QString folder = QString::fromStdString(file.parent_path().string());
  const QString name = QString::fromStdString(file.filename().string());
  const int keep = dialog_close_ms_;
  dialog_close_ms_ = 60000;  // the dialog is the journey's to answer
  QObject::connect(poll, &QTimer::timeout, poll, [this, poll, folder, name, keep, &answered] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    if (!edit || !buttons) return;
    poll->stop();
    poll->deleteLater();
    EXPECT_EQ(dialog->directory().absolutePath(), folder) << "the file dialog opened elsewhere";
    actions().add("file dialog \"" + dialog->windowTitle().toStdString() + "\"");
    // The name box clicked first: typing into it then replaces the name the dialog selected
    // in its list (the dialog drops its list's selection only while the box has the focus).
    click(edit, edit->rect().center());
    if (!edit->hasFocus()) edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    type(edit, name);
    // Typing opens the list of suggestions after a moment; it is closed before the press.
    QTimer::singleShot(300, edit, [this, edit, buttons, keep, &answered] {
      QCompleter* c = edit->completer();
      if (c && c->popup() && c->popup()->isVisible()) key(c->popup(), Qt::Key_Escape);
      dialog_close_ms_ = keep;
      QPushButton* open = buttons->button(QDialogButtonBox::Open);
      if (!open) return;
      answered = true;
      click(open, open->rect().center());
    });
  });
  poll->start(50);
}

qint64 driver::clock_ms() const { return run_.clock_.elapsed(); }

bool driver::says_failure(const QString& text) {
  static const QStringList words = {"fail", "not written", "could not", "cannot", "error", "lost", "incorrect", "refused"};
  for (const QString& w : words)
    if (text.contains(w, Qt::CaseInsensitive)) return true;
  return false;
}

bool driver::told_failure_since(qint64 ms) const {
  for (const auto& [at, line] : messages_)
    if (at >= ms && says_failure(line)) return true;
  for (const closed_dialog& c : closed_)
    if (c.at_ms >= ms && (says_failure(c.text) || says_failure(c.title))) return true;
  return false;
}

testsupport::devsim_process& driver::restart_sim(const QStringList& args) {
  actions().add("devsim started anew");
  return run_.restart_sim(args);
}

void driver::devsim_send(const std::string& line) {
  actions().add("devsim: " + line);
  sim().send(line);
}

std::string driver::devsim_writes() {
  testsupport::devsim_process& now = sim();
  if (writes_of_ != &now) {
    writes_of_ = &now;
    writes_ = "WRITES";
    writes_count_ = 0;
  }
  const std::string more = now.ask("writes " + std::to_string(writes_count_), "WRITES");
  writes_answered_ = !more.empty();
  // No answer within the ask's time: the log known so far (as the whole log's question
  // answered nothing, the edits' checks wait and ask again).
  if (more.size() <= 6) return writes_;
  writes_ += more.substr(6);
  writes_count_ += size_t(std::count(more.begin() + 6, more.end(), ' '));
  return writes_;
}

}  // namespace journey
