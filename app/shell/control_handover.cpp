/*
 * Moves the modem ports between this program and the viewer with a state machine: off, here,
 * with_3d and taking. Between the two programs a named mutex, the ports-owner, decides who has
 * control; the named events only ask for it or announce it. startup_arbitration picks the first
 * state, button_press begins a change, and tick completes it by polling. Control leaves through
 * pass_control and returns through control_here, which close and reopen the ports in opposite
 * order around the mutex. Between two copies of this program the ask travels in a small file, and
 * both copies stay in here.
 */
#include "app/shell/control_handover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "app/shell/instance_slots.h"
#include "base/util/file_identity.h"
#include "base/util/mono_clock.h"
#include "base/util/program_folder.h"

namespace vz {

namespace {

// Notice lifetimes in seconds: a day for a state that lasts until something changes, an hour
// mostly for a step under way.
constexpr double kDay_s = 86400;
constexpr double kHour_s = 3600;
// For these 120 s after a wake-up that timed out, another press passes control without waking
// again, as the timeout notice tells the operator.
constexpr int64_t kWakeRetryPauseMs = 120000;

const std::string kWithViewer =
    "Control is with Diduvizoz 3O - see tracking there. Press Take control to bring it back here";
const std::string kPassedHere = "Diduvizoz 3O passed control here - tracking is back here";
const std::string kViewerClosed = "Diduvizoz 3O was closed - tracking is back here";
const std::string kCopyName = "another Vodudoduz";

// Handles ASCII letters only, whatever the locale: "another Vodudoduz" becomes "Another
// Vodudoduz".
std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
  return text;
}

// The ask of another copy: its process id and the port it wants ("" for whichever modem
// the copy that reads it has).
struct copy_request {
  long pid = 0;
  std::string port;
};

// The two parts are joined as they are; no slash is added between them.
std::string wanted_file(const std::string& folder) { return folder + kHandoverPortWanted; }

// Reads one line, the process id and then the port: "4211 pts/3" gives 4211 and "pts/3", while
// "4211 " gives 4211 and an empty port.
bool parse_copy_request(const std::string& path, copy_request& r) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  std::getline(in, line);
  std::istringstream fields(line);
  // Zero and negative ids are refused because answer_copy_request passes the id to kill, which
  // would take them for process groups.
  if (!(fields >> r.pid) || r.pid <= 0) return false;
  // Cleared first because the extraction leaves the string alone when the line ends after the id,
  // and r may still hold the port of an earlier ask.
  r.port.clear();
  fields >> r.port;
  return true;
}

// The ask as last read, with what tells its file apart: each tick looks at the file once
// and reads it again only when it is another file (a new ask is renamed into place) or
// was changed in place.
struct read_request {
  std::string path;
  file_identity identity;
  bool valid = false;
  copy_request r;
};

// The last result is static, so all hand-overs in the process share it. When it returns false, r
// is left as it was.
bool read_copy_request(const std::string& folder, copy_request& r) {
  static read_request last;
  const std::string path = wanted_file(folder);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Forgetting the path makes the next file count as new, even if its identity happens to equal
    // the old one's.
    last.path.clear();
    return false;
  }
  const file_identity now = identity_of(st);
  if (last.path != path || last.identity != now) {
    last.path = path;
    last.identity = now;
    // A malformed file is remembered as invalid too, so it is not parsed again until it changes.
    last.valid = parse_copy_request(path, last.r);
  }
  if (last.valid) r = last.r;
  return last.valid;
}

// Written aside and renamed, so that the other copy never reads half of it.
void write_copy_request(const std::string& folder, const std::string& port) {
  const std::string path = wanted_file(folder);
  // The process id in the name keeps two copies that ask at the same moment from writing into the
  // same side file; the later rename then wins.
  const std::string aside = path + "." + std::to_string(getpid());
  {
    // The inner scope closes the stream, so the whole line is written out before the rename makes
    // it visible.
    std::ofstream out(aside, std::ios::trunc);
    out << getpid() << ' ' << port << '\n';
  }
  std::error_code ec;
  std::filesystem::rename(aside, path, ec);
}

// Checks the id first, because another copy may have put its own ask in the file's place since.
void remove_own_copy_request(const std::string& folder) {
  copy_request r;
  if (read_copy_request(folder, r) && r.pid == long(getpid())) {
    std::error_code ec;
    std::filesystem::remove(wanted_file(folder), ec);
  }
}


}  // namespace

// ---- Helpers ----

int64_t tcontrol_handover::now() const {
  return links.tick_ms ? links.tick_ms() : int64_t(mono_now() * 1000.0);
}

void tcontrol_handover::log(const std::string& text) const {
  if (links.log) links.log(text);
  else log_event("control", text);
}

// The text is kept even when it is empty: pass_control and answer_copy_request look at it to learn
// what the operator was last told.
void tcontrol_handover::notice(const std::string& text, double seconds, uint32_t colour) {
  last_message_ = text;
  links.map->notice(text, seconds, colour);
}

void tcontrol_handover::hide_hint() {
  links.map->hide_hint();
}

// 1 keeps the library's ports closed, 0 lets them be opened again.
int32_t tcontrol_handover::ports_hold(int32_t hold) const {
  return links.ports_hold ? links.ports_hold(hold) : 0;
}

bool tcontrol_handover::take_owner() { return owner_.try_take(); }

// An absolute ctl_3d_exe replaces the program folder, as the path operator does; a relative one
// may climb with "..", which is then folded away.
std::string tcontrol_handover::viewer_path() {
  namespace fs = std::filesystem;
  return fs::absolute(fs::path(exe_folder()) / gparams().ctl_3d_exe).lexically_normal().string();
}

// Asks the running marker, not the mutex: the viewer can be running without having the ports.
bool tcontrol_handover::viewer_running() const { return running_marker::is_held(folder_, kHandover3dRunning); }


// ---- Start-up ----

void tcontrol_handover::startup_arbitration() {
  // Off is also where a disabled setting, a missing mutex or request event, or an exception leaves
  // it; tick and button_press then do nothing.
  state_ = off;
  if (!gparams().ctl_handover_enabled) return;
  try {
    folder_ = user_runtime_folder();
    running_2d_.hold(folder_, kHandover2dRunning);
    const bool owner_ok = owner_.create(folder_, kHandoverPortsOwner);
    const bool request_ok = owner_ok && request_.create(folder_, kHandoverPortsRequest);
    // The offers are not part of the check below. Control can still come back without them,
    // through the mutex and the viewer's running marker.
    offer_to_3d_.create(folder_, kHandoverOfferTo3d);
    offer_to_2d_.create(folder_, kHandoverOfferTo2d);
    if (!owner_ok || !request_ok) {
      const int error = !owner_ok ? owner_.error() : request_.error();
      log("control objects not created, error " + std::to_string(error) + " - ports used as before");
      return;
    }
    if (take_owner()) {
      state_ = here;
      log("control is here at start");
    } else if (!viewer_running()) {
      // The ports-owner is another copy of this program: it keeps its own modem, and the
      // port lock of the library keeps this copy off the ports it holds.
      state_ = here;
      // Lets copy_tick pick up the mutex later, when the other copy has closed.
      copy_at_start_ = true;
      log("another Vodudoduz has control at start - the ports it does not hold are used here");
    } else {
      ports_hold(1);
      state_ = with_3d;
      was_with_3d_ = true;
      // The viewer already has control here, so the first tick that finds the mutex free may take
      // it.
      offer_pending_ = false;
      log("Diduvizoz 3O has control at start - no port opened here");
      // The map window does not exist yet; the first tick that finds it shows the notice.
      show_no_tracking_ = true;
    }
  } catch (const std::exception& e) {
    state_ = off;
    log(std::string("control init failed: ") + e.what());
  }
}

// ---- Steps ----

void tcontrol_handover::pass_control(bool start, const std::string& reason) {
  // The ports are closed before the mutex is released. The other way round, the viewer could
  // become owner and find them still open here.
  const int32_t still_open = ports_hold(1);
  owner_.release();
  offer_to_3d_.set();
  // The mutex is free until the viewer picks it up. This flag stops tick from taking a free mutex
  // for a return of control and grabbing it straight back.
  offer_pending_ = true;
  switch_tick_ = now();
  take_back_tick_ = 0;
  firmware_deferral_ = false;
  seen_running_ = viewer_running();
  log("ports released (" + reason + "), ports still open: " + std::to_string(still_open));
  // start is false when the viewer itself asked for control, so there is nothing to launch.
  if (!start || viewer_running()) {
    with_viewer(kWithViewer, kControlNoticeColour);
  } else if (start_viewer()) {
    with_viewer("Starting Diduvizoz 3O - control passes to it, tracking will be there. Press Take control to "
                "bring it back here",
                kControlNoticeColour);
  } else if (take_owner()) {
    // The viewer could not be launched, so the mutex is taken back within the same call and
    // control_here lifts the hold again.
    const std::string reason = "Diduvizoz 3O was not found next to this Vodudoduz - control stays here";
    control_here(reason);
    // The operator pressed the button and must learn why nothing changed, also when control
    // was never with the viewer before.
    if (last_message_.empty()) notice(reason, 12);
  }
}

// Also the way back from taking when the viewer does not answer. offer_pending_ is left alone, so
// tick goes on with the rule that applied before.
void tcontrol_handover::with_viewer(const std::string& text, uint32_t colour) {
  hide_hint();
  state_ = with_3d;
  was_with_3d_ = true;
  notice(text, kDay_s, colour);
}

// The caller must already hold the mutex, since this reopens the ports.
void tcontrol_handover::control_here(const std::string& reason) {
  // Only returns after the viewer has had control count; a first launch that failed does not.
  if (was_with_3d_) ++returns_;
  hide_hint();
  state_ = here;
  offer_pending_ = false;
  take_back_tick_ = 0;
  firmware_deferral_ = false;
  // button_press sets this same event to ask the viewer for control. Left set, the next tick would
  // take it for the viewer's ask and pass control away again.
  request_.clear();
  offer_to_2d_.clear();
  ports_hold(0);
  links.devices->set_control_returned();
  log("control is here: " + reason);
  // If control never left, the empty notice clears the slot, and pass_control sees from the empty
  // last_message_ that it must still explain itself.
  if (was_with_3d_) notice(reason, 12);
  else notice("", 0);
}

// True means the program was launched, not that it has taken control; tick waits for that up to
// ctl_peer_start_grace_ms.
bool tcontrol_handover::start_viewer() {
  const std::string path = viewer_path();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    log("Diduvizoz 3O not found: " + path);
    return false;
  }
  int error = 0;
  const bool started = links.start_process ? links.start_process(path, error) : start_detached_process(path, error);
  if (started) log("Diduvizoz 3O started: " + path);
  else log("Diduvizoz 3O did not start: " + path + " error " + std::to_string(error));
  return started;
}

// True means a wake-up is under way and tick will pass control later; false tells the caller to
// pass it at once.
bool tcontrol_handover::try_wake_up() {
  if (!gparams().ctl_wake_before_switch) return false;
  if (last_wake_end_ != 0 && now() - last_wake_end_ < kWakeRetryPauseMs) return false;
  const auto devices = links.devices->devices();
  int32_t awake = 0, sleeping = 0;
  wake_list_.clear();
  for (const auto& d : devices) {
    if (d.awake) {
      ++awake;
    } else {
      ++sleeping;
      // A device with a request in progress counts as asleep but is not waited for: three
      // sleepers, one of them busy, give "0 of 2 ready".
      if (!d.request_in_progress) wake_list_.push_back(d.address);
    }
  }
  // One awake device is enough to call the system awake, and an empty list has nothing to wake.
  if (awake != 0 || sleeping == 0) return false;
  if (!links.devices->send_system_wake()) return false;
  const std::string n = std::to_string(wake_list_.size());
  // Also the flag behind waking(): zero means no wake-up.
  wake_tick_ = now();
  // No count equals -1, so the first tick reports progress even at 0 ready, unless the wake-up
  // ends there.
  last_ready_count_ = -1;
  hide_hint();
  log("Switch to 3D: the system is asleep - Wake up sent to " + n + " devices, switching when they are awake");
  notice("The system is asleep - waking it up before switching to Diduvizoz 3O: 0 of " + n + " ready", kHour_s);
  return true;
}

int32_t tcontrol_handover::ready_count(std::string& waiting) const {
  int32_t ready = 0;
  waiting.clear();
  // An elapsed time, not a tick: started at 42000 and asked at 50000, the devices are given 8000.
  const int64_t since = now() - wake_tick_;
  for (int32_t address : wake_list_) {
    if (links.devices->device_ready(address, since)) {
      ++ready;
      continue;
    }
    if (!waiting.empty()) waiting += ", ";
    waiting += links.devices->display_name(address);
  }
  return ready;
}

// ---- Between copies of this program ----

bool tcontrol_handover::copy_has_wanted_port() const {
  // Tells whether the button should ask another copy instead of switching to the viewer. A copy
  // with a modem port open has nothing to ask for.
  if (state_ != here || waking() || !port_of(links.modem_port).empty()) return false;
  // Either another process holds the mutex or this copy gave its port away; the second can be true
  // while this copy still holds the mutex.
  return !owner_.held() || !given_port_.empty();
}

void tcontrol_handover::ask_copy_for_port() {
  // A port given away earlier comes before the chosen one. With neither, the ask names no port and
  // any copy with a modem may answer.
  asked_port_ = !given_port_.empty() ? given_port_ : port_of(links.chosen_port);
  // The port is freed for the search before the ask goes out, because copy_tick knows success only
  // by a modem port being open here.
  if (!asked_port_.empty() && links.take_port_back) links.take_port_back(asked_port_);
  write_copy_request(folder_, asked_port_);
  asked_tick_ = now();
  hide_hint();
  notice("Taking control from " + kCopyName + "...", kHour_s);
  log("Take control pressed (" + (asked_port_.empty() ? std::string("its modem") : asked_port_) + " asked of " +
      kCopyName + ")");
}

void tcontrol_handover::copy_tick() {
  // The other copy closed: the ports-owner is this copy's now, for the viewer's sake.
  if (!owner_.held() && copy_at_start_ && !viewer_running() && take_owner())
    log("control is here: the other Vodudoduz released the ports-owner");
  if (asking_copy()) {
    // Any open modem port ends the ask, whether or not it is the one that was asked for.
    if (!port_of(links.modem_port).empty()) {
      asked_tick_ = 0;
      given_port_.clear();
      remove_own_copy_request(folder_);
      log("control is here: " + asked_port_ + " released by " + kCopyName);
      notice("Control is back here - " + kCopyName + " released the modem and the RHU", 12);
    } else if (now() - asked_tick_ > gparams().ctl_take_timeout_ms) {
      asked_tick_ = 0;
      // Withdrawn so that the other copy does not close its port for an ask already given up.
      // given_port_ is kept, so the button still offers Take control.
      remove_own_copy_request(folder_);
      notice(capitalised(kCopyName) + " does not answer - close it to take control here", kHour_s,
             kControlWarningColour);
    }
  }
  answer_copy_request();
}

void tcontrol_handover::answer_copy_request() {
  copy_request r;
  // This copy's own ask (two hand-overs in one process are one copy asking the other).
  if (folder_.empty() || !read_copy_request(folder_, r) || (r.pid == long(getpid()) && asking_copy())) return;
  // An ask left by a copy that is gone is nobody's.
  if (::kill(pid_t(r.pid), 0) != 0 && errno == ESRCH) {
    std::error_code ec;
    std::filesystem::remove(wanted_file(folder_), ec);
    return;
  }
  // A copy on "pts/3" answers an ask for "pts/3" or for no port in particular, and leaves an ask
  // for "pts/5" in place.
  const std::string mine = port_of(links.modem_port);
  if (mine.empty() || (!r.port.empty() && r.port != mine)) return;  // for the copy that has it
  if (links.firmware->update_running()) {
    // The ask stays in the file and is found again on each tick until the update ends; comparing
    // with the last message shows the notice once.
    if (last_message_ != "Firmware update in progress - control passes to " + kCopyName + " when it ends")
      notice("Firmware update in progress - control passes to " + kCopyName + " when it ends", kHour_s);
    return;
  }
  std::error_code ec;
  // Taken away before the port is closed, so that the same ask is not picked up again.
  std::filesystem::remove(wanted_file(folder_), ec);
  if (links.release_port) links.release_port(mine);
  // Remembered so that Take control later asks for this very port. The mutex is not released: the
  // state stays here.
  given_port_ = mine;
  log("ports released (asked by " + kCopyName + "), port " + mine + " closed here, the others stay open");
  notice("Control is with " + kCopyName + " - see tracking there. Press Take control to bring it back here", kDay_s);
}

// ---- Tick ----

void tcontrol_handover::tick() {
  // An exception ends this tick only; the next one starts again from the state reached.
  try {
    tick_body();
  } catch (const std::exception& e) {
    log(std::string("control tick: ") + e.what());
  }
}

void tcontrol_handover::tick_body() {
  const auto& p = gparams();
  if (state_ == here) copy_tick();
  if (state_ == here) {
    // While waking, the viewer's request is not looked at; it is taken up once the wake-up has
    // ended.
    if (waking()) {
      std::string waiting;
      const int32_t ready = ready_count(waiting);
      const std::string n = std::to_string(wake_list_.size());
      if (ready >= int32_t(wake_list_.size())) {
        wake_tick_ = 0;
        // A completed wake-up leaves no pause behind, so a later switch may wake the system again.
        last_wake_end_ = 0;
        log("Switch to 3D: all " + n + " devices are awake - switching");
        notice("The system is awake - switching to Diduvizoz 3O", 5);
        pass_control(true, "Switch to 3D pressed, the system woke up");
      } else if (now() - wake_tick_ > p.ctl_wake_timeout_ms) {
        // Worked out before wake_tick_ is zeroed, in whole seconds: 61250 ms reads as 61.
        const std::string seconds = std::to_string((now() - wake_tick_) / 1000);
        wake_tick_ = 0;
        last_wake_end_ = now();
        hide_hint();
        log("Switch to 3D: not awake after " + seconds + " s: " + waiting);
        notice("Not awake after " + seconds + " s: " + waiting +
                   ". Control stays here - press Switch to 3D again to switch anyway",
               kHour_s, kControlWarningColour);
      } else if (ready != last_ready_count_) {
        last_ready_count_ = ready;
        notice("Waking the system before switching to Diduvizoz 3O: " + std::to_string(ready) + " of " + n +
                   " ready, waiting for " + waiting,
               kHour_s);
      }
    } else if (firmware_deferral_ || (owner_.held() && request_.take())) {
      // Only the holder of the mutex answers the viewer, so a copy beside it leaves the request
      // alone.
      if (links.firmware->update_running()) {
        if (!firmware_deferral_)
          notice("Firmware update in progress - control passes to Diduvizoz 3O when it ends", kHour_s);
        // take() has used up the event, so this flag carries the viewer's ask over the following
        // ticks until the update ends.
        firmware_deferral_ = true;
      } else {
        pass_control(false, "asked by Diduvizoz 3O");
      }
    }
    return;
  }
  if ((state_ == with_3d || state_ == taking) && show_no_tracking_ && links.map->exists()) {
    show_no_tracking_ = false;
    notice("No tracking here: Diduvizoz 3O has control - press Take control or close Diduvizoz 3O", kDay_s);
  }
  if (state_ == taking) {
    // The viewer answers by letting go of the mutex, so getting it is the whole reply.
    if (take_owner()) {
      control_here("Control is back here - Diduvizoz 3O released the modem and the RHU");
    } else if (now() - take_back_tick_ > p.ctl_take_timeout_ms) {
      take_back_tick_ = 0;
      if (viewer_running())
        with_viewer("Diduvizoz 3O does not answer - close it to take control here", kControlWarningColour);
      else if (take_owner())
        control_here("Control is back here");
    }
  } else if (state_ == with_3d && !offer_pending_) {
    // With no offer pending, a free mutex means that the viewer let go; whether it still runs only
    // chooses the text.
    if (take_owner()) control_here(viewer_running() ? kPassedHere : kViewerClosed);
  } else if (state_ == with_3d) {
    if (offer_to_2d_.take()) {
      // If the mutex is not free yet, the cleared flag sends the next ticks to the branch above,
      // which keeps trying.
      offer_pending_ = false;
      if (take_owner()) control_here(kPassedHere);
    } else if (viewer_running()) {
      if (!seen_running_) {
        notice(kWithViewer, kDay_s);
        seen_running_ = true;
      }
    } else if (seen_running_) {
      // Seen running and now gone means closed, so there is no need to wait out the start grace.
      if (take_owner()) control_here(kViewerClosed);
    } else if (now() - switch_tick_ > p.ctl_peer_start_grace_ms) {
      if (take_owner()) control_here("Diduvizoz 3O did not start - control stays here");
    }
  }
}

// ---- The button ----

void tcontrol_handover::button_press() {
  // Tested first because the state is here in this case too, and the branch below would switch to
  // the viewer.
  if (copy_has_wanted_port()) {
    ask_copy_for_port();
  } else if (state_ == here) {
    hide_hint();
    if (links.firmware->update_running()) {
      notice("Firmware update in progress - switch to Diduvizoz 3O after it ends", 10);
      return;
    }
    if (waking()) {
      // A second press stops the waiting and switches with whatever is awake.
      wake_tick_ = 0;
      log("Switch to 3D pressed again while waking - switching now");
      pass_control(true, "Switch to 3D pressed again while waking");
    } else if (!try_wake_up()) {
      // The press after a failed wake-up uses up the pause, so the next switch may try waking
      // again.
      last_wake_end_ = 0;
      pass_control(true, "Switch to 3D pressed");
    }
  } else if (state_ == with_3d) {
    // The viewer may have let go since the last tick; then nothing needs to be asked. A press
    // while already taking does nothing.
    if (take_owner()) {
      control_here("Control is back here");
    } else {
      take_back_tick_ = now();
      state_ = taking;
      request_.set();
      notice("Taking control from Diduvizoz 3O...", kHour_s);
      log("Take control pressed");
    }
  }
}

// The tests run in the same order as in button_look, so caption and look agree; a change to one
// belongs in the other.
std::string tcontrol_handover::button_caption() const {
  if (asking_copy()) return "Taking...";
  if (copy_has_wanted_port()) return "Take control";
  if (state_ == here) return waking() ? "Waking..." : "Switch to 3D";
  if (state_ == taking) return "Taking...";
  // Switching lasts until the viewer is first seen running; from then on the button offers to take
  // control back.
  if (offer_pending_ && !seen_running_ && !viewer_running()) return "Switching...";
  return "Take control";
}

int32_t tcontrol_handover::button_look() const {
  if (asking_copy()) return 1;
  if (copy_has_wanted_port()) return 2;
  if (state_ == here) return waking() ? 1 : 0;
  if (state_ == taking) return 1;
  if (offer_pending_ && !seen_running_ && !viewer_running()) return 1;
  return 2;
}

std::string tcontrol_handover::button_hint() const {
  std::string now_text;
  if (state_ == here && waking()) {
    std::string waiting;
    // Only the count is wanted here; the names of the devices still waited for are dropped.
    now_text = "waking the system, " + std::to_string(ready_count(waiting)) + " of " +
               std::to_string(wake_list_.size()) + " ready - then control passes to Diduvizoz 3O";
  } else if (asking_copy()) {
    now_text = "taking control back from " + kCopyName;
  } else if (copy_has_wanted_port()) {
    now_text = capitalised(kCopyName) + " has control";
  } else if (state_ == here) {
    now_text = "control is here";
  } else if (state_ == taking) {
    now_text = "taking control back from Diduvizoz 3O";
  } else if (offer_pending_ && !seen_running_ && !viewer_running()) {
    now_text = "Diduvizoz 3O is starting";
  } else {
    now_text = "Diduvizoz 3O has control";
  }
  return "Only one program at a time uses the modem and the RHU: Vodudoduz or Diduvizoz 3O\r\n"
         "Switch to 3D passes them to Diduvizoz 3O (a sleeping system is woken up first); Take control "
         "brings them back here\r\nNow: " +
         now_text;
}

void tcontrol_handover::close() {
  if (asking_copy()) remove_own_copy_request(folder_);
  // Without the mutex the hold is left as it is. With it, the ports close before the release, as
  // in pass_control.
  if (state_ != off && owner_.held()) {
    ports_hold(1);
    owner_.release();
  }
  state_ = off;
}

// ---- Process start ----

bool start_detached_process(const std::string& path, int& error) {
  // Forks twice and learns the outcome through a pipe that exec closes, so the caller gets the
  // real error of chdir or execv, not just a process id.
  error = 0;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    error = errno;
    return false;
  }
  // Built before the fork, because allocating memory in the child is not async-signal-safe.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const pid_t middle = fork();
  if (middle < 0) {
    error = errno;
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (middle == 0) {
    // Only async-signal-safe calls from here: the viewer is a grandchild, so that it is
    // never this program's child to wait for.
    setsid();
    const pid_t viewer = fork();
    if (viewer == 0) {
      int e = 0;
      if (chdir(folder.c_str()) != 0) {
        e = errno;
      } else {
        char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
        execv(path.c_str(), argv);
        e = errno;
      }
      ssize_t ignored = write(report[1], &e, sizeof(e));
      (void)ignored;
      // _exit skips the exit handlers and stream buffers inherited from this program, which must
      // not run or be written twice.
      _exit(127);
    }
    if (viewer < 0) {
      int e = errno;
      ssize_t ignored = write(report[1], &e, sizeof(e));
      (void)ignored;
    }
    // The middle process ends at once, so the wait below is short and the viewer is left to the
    // system to adopt.
    _exit(0);
  }
  // The parent's own write end has to go first, or the read below would never see the pipe close.
  close(report[1]);
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes on a successful exec; an error number arrives otherwise.
  int e = 0;
  ssize_t n;
  while ((n = read(report[0], &e, sizeof(e))) < 0 && errno == EINTR) {
  }
  close(report[0]);
  // No bytes mean that exec succeeded; a whole int is the failing call's errno, such as 2 when the
  // file does not exist.
  if (n == ssize_t(sizeof(e))) {
    error = e;
    return false;
  }
  return true;
}

// ---- The program's instance ----

tcontrol_handover& control_handover() {
  // Made on the first call and kept until the program exits, so every wrapper below works on the
  // same state.
  static tcontrol_handover instance;
  return instance;
}

void control_startup_arbitration() { control_handover().startup_arbitration(); }
void control_tick() { control_handover().tick(); }
void control_button_press() { control_handover().button_press(); }
std::string control_button_caption() { return control_handover().button_caption(); }
int32_t control_button_look() { return control_handover().button_look(); }
std::string control_button_hint() { return control_handover().button_hint(); }
bool control_handover_active() { return control_handover().active(); }
bool control_with_3d_program() { return control_handover().viewer_in_control(); }
std::string control_status_text() { return control_with_3d_program() ? "Control: Diduvizoz 3O" : ""; }
void control_close() { control_handover().close(); }

}  // namespace vz
