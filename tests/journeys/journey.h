// The whole program used as its operator uses it: the real start-up and wiring run in this
// process on the offscreen platform against a devsim process, and a journey drives the
// program's own windows with mouse and key events from inside the program's message loop.
// A stall watchdog watches the GUI thread the whole time: a GUI thread that does not answer
// within 2 s ends the run with its stack, so a deadlock fails instead of hanging.
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/devsim_process.h"
#include "support/temp_folder.h"

class QAbstractButton;
class QAction;
class QMainWindow;
class QMenu;
class QWidget;

namespace vz {
enum class toolbar_cell : uint8_t;
class trobot_vodudoduz_parameters;
class trobots_list;
class Tvodudoduz_graph_form;
}  // namespace vz

namespace journey {

// What a dialog or popup the harness closed said.
struct closed_dialog {
  QString title;
  QString text;
  qint64 at_ms = 0;
};

// The actions a run took, kept for the stall report and the soak's replay: the last 50 are
// held ready to print, each line formatted when it is added, so that a crash handler or the
// watchdog prints them with write(2) alone (no allocation, no stdio lock) while the GUI
// thread stands anywhere. The whole list goes to VZ_JOURNEY_ACTIONS_FILE when it is set.
class action_log {
 public:
  static constexpr size_t kKept = 50;
  static constexpr size_t kLineMax = 240;

  void add(const std::string& line);
  // "the last N actions:" and the kept lines, oldest first, to the file descriptor.
  // Async-signal-safe; a line being added at that moment may show cut.
  void write_last(int fd) const;

 private:
  std::mutex adding_;
  char lines_[kKept][kLineMax] = {};
  std::atomic<uint64_t> count_{0};
};
action_log& actions();

// Writes the text to the file descriptor whole (async-signal-safe).
void write_all(int fd, const char* text, size_t length);
void write_text(int fd, const char* text);

// From now on a crash (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) writes "<heading>: the
// program crashed" and the last actions to standard error, then ends the process with the
// signal's default action. The handler writes only what was formatted before it ran (the
// heap or standard error's lock may be what broke), and a second fault ends the run at once.
void report_crashes(const std::string& heading);

// How long a run's GUI thread may leave the watchdog's probe unanswered: 2 s, and four
// times that in a build with the address sanitizer, whose checks make every step of the
// program several times slower (building a device's parameter tree alone takes seconds).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kStallLimitMs = 8000;
#else
inline constexpr int kStallLimitMs = 2000;
#endif

// Probes the GUI thread every 250 ms with a queued call; when one is not answered within
// the limit it prints the GUI thread's stack and the last actions, and ends the process.
class stall_watchdog {
 public:
  explicit stall_watchdog(int limit_ms = kStallLimitMs);
  ~stall_watchdog();
  void stop();

 private:
  struct state;
  std::shared_ptr<state> s_;
};

class program_run;

// The window a click lands in becomes the active one, as a click-to-focus window manager
// makes it (the offscreen platform activates only a window being shown). Nothing while a
// modal dialog blocks the other windows.
void activate_for_click(QWidget* w);

// The steps a journey takes, all on the GUI thread, inside the program's message loop.
class driver {
 public:
  explicit driver(program_run& run) : run_(run) {}

  QMainWindow* main() const;
  testsupport::devsim_process& sim();
  vz::trobots_list& devices() const;
  vz::Tvodudoduz_graph_form* map_window() const;

  // A press on the map window's "Stream" button (it starts reading the port's stream).
  void start_stream();
  // Whether the map window reads the stream; a press on its button when it does.
  bool stream_on() const;
  void stop_stream();

  // Runs the message loop until cond holds (true) or ms passed (false).
  bool wait_until(const std::function<bool()>& cond, int ms = 20000);
  // Runs the message loop for ms (only where time itself is what the step waits for).
  void run_for(int ms);

  // ---- Windows and their parts ----
  // The shown top-level windows.
  std::vector<QWidget*> shown_windows() const;
  // The first shown top-level window of that class, or null.
  template <class Form>
  Form* shown_window() const {
    for (QWidget* w : shown_windows())
      if (auto* f = dynamic_cast<Form*>(w)) return f;
    return nullptr;
  }
  // A shown top-level window whose title contains the text or whose object name is it.
  QWidget* window(const QString& title_or_name) const;
  // The status bar's panel text (0: the connection).
  QString status_text(int panel) const;

  // ---- Menus ----
  // Every item of the menu bar's menus in tree order with its caption path
  // ("Tools > Oscilloscope"), submenus' own items and separators left out.
  struct menu_entry {
    QString path;
    QAction* action;
    std::vector<QMenu*> menus;  // the menus from the bar's header down to the item's own
  };
  std::vector<menu_entry> menu_items() const;
  // The item whose caption path ends with the text (captions without their '&').
  QAction* menu_item(const QString& caption) const;
  // Opens the menus with the mouse and clicks the item; false when a menu did not open
  // (the item is then triggered as a last resort, and the miss is counted).
  bool click_menu_item(QAction* item);

  // ---- The device bar and the map ----
  vz::trobot_vodudoduz_parameters* device(int address) const;
  // The device at the address is awake and its version has been read.
  bool device_ready(int address) const;
  QWidget* device_bar() const;
  // The centre of the device's button in the device bar (null point when not shown).
  QPoint device_button(int address) const;
  void click_device(int address, Qt::MouseButton button = Qt::LeftButton, bool double_click = false);
  QWidget* map_image() const;
  // Where the device's item is drawn on the map image (null point when not drawn).
  QPoint map_item(int address) const;
  void click_map(QPoint at, Qt::MouseButton button = Qt::LeftButton, bool double_click = false);
  // A press on a toolbar cell of the map, at the cell's middle, as the operator clicks it
  // (a failed check when the cell is not shown there).
  void press_cell(vz::toolbar_cell cell, const char* name);

  // ---- Input ----
  void click(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton, bool double_click = false,
             Qt::KeyboardModifiers mods = Qt::NoModifier);
  void key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
  void type(QWidget* w, const QString& text);

  // ---- Dialogs ----
  // Modal dialogs and popups left open are closed (Escape, else rejected) once they have
  // stood for `after_ms`; each is kept in closed_dialogs().
  void close_dialogs_after(int after_ms) { dialog_close_ms_ = after_ms; }
  int dialog_close_ms() const { return dialog_close_ms_; }
  std::vector<closed_dialog>& closed_dialogs() { return closed_; }
  // Answers the next file dialog as the operator does: in the folder it shows (which must be
  // the file's), the file's name typed into its name box, the list of suggestions that typing
  // opens closed, and its Open button pressed. Call it before the press that opens the
  // dialog; `answered` is set once the Open button was pressed.
  void answer_file_dialog(const std::string& path, bool& answered);

  // ---- What the operator was told ----
  // Milliseconds since the run started.
  qint64 clock_ms() const;
  // The lines the message lists showed, each with the time it came up (again), and the map
  // window's messages each time one was put again while its line stood.
  const std::vector<std::pair<qint64, QString>>& messages_seen() const { return messages_; }
  // A message line or a dialog since then says that something failed.
  bool told_failure_since(qint64 ms) const;
  // The text has a word of failure ("fail", "not written", "error", ...).
  static bool says_failure(const QString& text);

  // ---- devsim ----
  // devsim started anew with other arguments (the old one stays until the run ends).
  testsupport::devsim_process& restart_sim(const QStringList& args);
  // A control line to devsim that gets no answer (faults).
  void devsim_send(const std::string& line);
  // The writes devsim kept ("WRITES ..." line). Only those since the last question are
  // asked for: the whole log of a long run is large, and asking for it while the GUI
  // thread waits on the answer would stall the program as much as a fault of its own.
  std::string devsim_writes();
  // Whether devsim answered the last question of devsim_writes() (when not, its answer is
  // the log as it was known before).
  bool devsim_writes_answered() const { return writes_answered_; }

 private:
  QAbstractButton* stream_button();
  program_run& run_;
  const testsupport::devsim_process* writes_of_ = nullptr;  // the devsim the log below is of
  std::string writes_;                                      // "WRITES ..." so far
  size_t writes_count_ = 0;
  bool writes_answered_ = true;
  int dialog_close_ms_ = 400;
  std::vector<closed_dialog> closed_;
  std::vector<std::pair<qint64, QString>> messages_;
  friend class program_run;
};

// One run of the whole program: a program folder and a runtime folder of its own, devsim
// started with the arguments (its port handed to the program as an operator would), the
// journey called once start-up finished, then the main window closed through its normal
// close. Answers the program's exit code. One run per process: the program's windows and
// services are made once.
struct run_options {
  QStringList devsim_args = {"--type", "48", "--fw", "8.66.0", "--device", "3:56:8.66.0", "--device", "4:56:8.66.0",
                             "--device", "7:57:8.66.0"};
  bool port_argument = true;
  // The port handed to the program; empty: devsim's pseudo-terminal. A stable link that a
  // later devsim takes over (its --link) lets a journey pull the port and bring it back
  // under the same name.
  std::string port;
  // Lines of global_params.ini written into the program folder before the program starts
  // (a network modem kept in the settings, say). Whatever they hold, the run keeps to the
  // loopback: see loopback_settings.
  std::vector<std::string> settings_lines;
  int screen_width = 1366, screen_height = 768;
  // Called once the program folder holds its settings and just before the program starts
  // (another copy of the program started beside this one, say).
  std::function<void()> before_start;
  // Called once the program has ended, while the run's folders are still there (to look at
  // what the program wrote at its end).
  std::function<void()> after_end;
};
int run_program_with(const run_options& options, const std::function<void(driver&)>& journey);

// A run reaches nothing beyond the loopback. devsim serves as a network modem on 127.0.0.1
// too ("--udp 0" added unless the arguments give a UDP port), and the settings file the
// program starts with gets, unless the journey's lines set them: the network modem list
// holding devsim's UDP address alone, and the public ping off.
QStringList with_network_modem(const QStringList& devsim_args);
std::vector<std::string> loopback_settings(const std::vector<std::string>& lines, uint16_t udp_port);

class program_run {
 public:
  program_run(const run_options& options, const std::function<void(driver&)>& journey);
  testsupport::devsim_process& sim() { return *sim_; }
  // Starts devsim anew with other arguments (the old one stopped first when `stop_old`).
  testsupport::devsim_process& restart_sim(const QStringList& args);
  int exec();
  QMainWindow* main = nullptr;

 private:
  friend class driver;
  void after_startup(QMainWindow* main);
  void report_stall_samples();
  void close_dialogs_tick();
  void sample_messages();
  run_options options_;
  QElapsedTimer clock_;
  QSet<QString> recent_lines_;  // the lines shown at the last sample
  std::function<void(driver&)> journey_;
  testsupport::temp_folder home_, runtime_;
  std::unique_ptr<testsupport::devsim_process> sim_;
  std::vector<std::unique_ptr<testsupport::devsim_process>> old_sims_;
  std::unique_ptr<driver> driver_;
  std::unique_ptr<stall_watchdog> watchdog_;
  struct open_dialog {
    QWidget* w;
    qint64 since;
  };
  std::vector<open_dialog> open_;
  // Drops a window from open_ as it is shown: its standing time starts anew with each showing.
  std::unique_ptr<QObject> show_watch_;
};

}  // namespace journey
