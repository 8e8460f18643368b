/*
 * Saves the settings and turns a thrown write error into a log line, a false result and at most
 * one message to the operator. All paths share one state object: the plugged notice and a flag
 * that silences repeats until a save succeeds. A start-up probe of the program folder can set that
 * flag before the first save.
 */
#include "base/settings/settings_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <exception>

#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "base/util/program_folder.h"
#include "base/util/replace_file.h"

namespace vz {

namespace {

struct writer_state {
  settings_notice* notice = nullptr;
  bool failure_told = false;  // the operator knows that settings are not being saved
};

writer_state& state() {
  static writer_state s;
  return s;
}

void note_write_failure(const std::string& why) {
  writer_state& s = state();
  events_logger().log_event("SETTINGS", "write failed: " + why);
  if (!s.failure_told) {
    s.failure_told = true;
    if (settings_notice* n = s.notice) n->tell(ml_string(s_settings_not_saved) + why);
  }
}

}  // namespace

void plug_settings_notice(settings_notice* notice) { state().notice = notice; }

void tell_settings_problem(const std::string& text) {
  events_logger().log_event("SETTINGS", text);
  if (settings_notice* n = state().notice) n->tell(text);
}

bool write_settings_file(const global_params& p, const std::string& path) {
  try {
    save_global_params(p, path);
    // A success rearms the message, so a later failure is told again.
    state().failure_told = false;
    return true;
  } catch (const std::exception& e) {
    note_write_failure(e.what());
    return false;
  }
}

void settings_flush_failed(const std::string& what) { told_on_gui_thread(note_write_failure)(what); }

bool write_settings_file() { return write_settings_file(gparams(), global_params_path()); }

bool check_program_folder_writable() {
  // The name is appended directly, so exe_folder must end with a separator.
  const std::string folder = exe_folder();
  // A probe file tells more than the permission bits (a read-only mount, a full disk).
  const std::string probe = folder + ".write_probe_" + std::to_string(getpid());
  // O_EXCL makes the open fail on an existing name, so the probe never opens or removes a file it
  // did not create.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
  }
  tell_settings_problem(ml_string(s_program_folder_read_only) + folder);
  // tell_settings_problem leaves the flag alone, so it is set here to keep the next failed save
  // from telling the operator again.
  state().failure_told = true;
  return false;
}

}  // namespace vz
