// The bench lock banner. On a test bench an automated agent announces its work in a lock
// file (owner, acquired, heartbeat lines) and optionally a note file; while the bench is
// taken, a magenta banner across the map window names the agent, when it took the bench,
// whether its heartbeat is stale and what it does, so that the operator does not click,
// wake or write a device in the middle of the agent's job. Dormant unless the settings name
// a lock file. The texts come from files that other programs write: they are shown as plain
// text only, and the files are read only inside the program folder.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/state/stand_ins.h"

class QLabel;
class QWidget;

namespace vz {

struct bench_lock_state {
  bool busy = false;
  bool stale = false;
  std::string owner;
  std::string acquired;  // the time part hh:nn:ss of a full stamp, else as written
  std::string note;
};

// The file `name` (relative) inside `folder`: nothing when the name is empty, absolute, or
// leads outside the folder by ".." or through a symbolic link.
std::optional<std::string> path_inside_folder(const std::string& folder, const std::string& name);

// Reads the lock and the note (file names relative to the program folder) at the day-based
// moment `now_days`. `present` answers whether a file exists.
bench_lock_state read_bench_lock(const std::string& program_folder, const std::string& lock_file,
                                 const std::string& note_file, double now_days,
                                 const std::function<bool(const std::string&)>& present);

// Empty when the bench is free.
std::string bench_lock_text(const bench_lock_state& s);

// What the banner needs of the map window.
class bench_banner_host {
 public:
  virtual QWidget* map_panel() = 0;     // the banner's parent: the map panel, else the window
  virtual QWidget* alarm_panel() = 0;   // grown by the banner's height while it shows
  virtual QWidget* top_splitter() = 0;  // its height is added to the banner's when visible

 protected:
  ~bench_banner_host() = default;
};

// Until the map window exists: no panel to show the banner on.
class bench_banner_host_stand_in : public bench_banner_host, public stand_in {
 public:
  bench_banner_host_stand_in() : stand_in("bench lock banner -> map window") {}
  QWidget* map_panel() override { return nullptr; }
  QWidget* alarm_panel() override { return nullptr; }
  QWidget* top_splitter() override { return nullptr; }
};

class tbench_lock_banner {
 public:
  tbench_lock_banner();

  // At most one check every 2000 ms of `now_ms()`.
  void tick();
  const std::string& text() const { return last_text_; }
  int32_t height() const;  // while shown, else 0
  QWidget* banner() const;
  QLabel* label() const;

  // Its stand-in until the wiring plugs the map window.
  bench_banner_host* map_window = &shared_stand_in<bench_banner_host_stand_in>();
  std::function<int64_t()> now_ms;     // milliseconds since start; the program clock when empty
  std::function<double()> now_days;    // the local clock when empty
  std::function<bool(const std::string&)> present;  // the file presence probe when empty

 private:
  void create_banner();
  void lay_out();

  bench_lock_state state_;
  int64_t last_check_ms_ = 0;
  bool checked_ = false;
  std::string last_text_;
  QPointer<QWidget> panel_;
  QPointer<QLabel> label_;
  int32_t shift_ = 0;
};

tbench_lock_banner& bench_lock_banner();
// The main window's action timer 2 run (status refresh).
void bench_lock_tick();
std::string bench_lock_text();
// The firmware flash indicator places itself below this.
int32_t bench_banner_height();

}  // namespace vz
