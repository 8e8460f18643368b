/*
 * Changes router-timing settings in a template file and reports the values held by the loaded
 * defaults and by the modem's last event. A key's position in one table is its index throughout: a
 * command word is turned into it, and it then selects the range, the option texts and the bytes of
 * the defaults image. A rewrite reads the template whole, changes one line in memory, makes a
 * backup if none exists and swaps the new text in by a rename. It hands the old text to the
 * caller, who can undo the rewrite later. The modem's answer to the portion goes to the journal
 * together with the latest readback.
 */
#include "automation/commands/router_timings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "automation/command_file/command_files.h"
#include "base/util/date_time.h"
#include "devices/defaults/defaults_records.h"
#include "devices/records/device_record.h"
#include "automation/journal/events_journal.h"
#include "live/log/tr_diag.h"

namespace vz {

namespace {

// The order is fixed: the switch in router_timing_value reads its bytes by the same index, and the
// command treats index 4 and up as keys of the second tail. A new row needs kRouterTimingKeys,
// that switch and the command's key list changed with it.
const router_timing_key kKeys[kRouterTimingKeys] = {
    {"ext_rq_us_delay_ms", "EXT_RQ_US_DELAY_MS", "External request: ultrasound cycle pause, ms", 0, 65535,
     "0 = serve the request inside the cycle (slot-bound: waits for the free slot of a frozen cycle, no pause, no "
     "unfreeze; newer modems only)|500 = legacy (a 500-millisecond pause of the ultrasound cycle per accepted "
     "external request = a 620-millisecond hole in the rovik time resets)|other = the pause in milliseconds"},
    {"exchange_timeout_ms_500k", "EXCHANGE_TIMEOUT_MS_500K", "External request: exchange timeout at 500 kbit/s, ms",
     1, 255,
     "64 = the legacy general timeout (default)|8..10 = suggested at 500 kilobits per second (3.1 milliseconds of "
     "air time for two 64-byte packets + the beacon turnaround + a margin)|1..255 = any value; the modem rescales "
     "the air part to the profile in force (150 kilobits per second: 10 -> 16 milliseconds; 38.4 kilobits per "
     "second: 10 -> 41 milliseconds) and never goes below the air time"},
    {"lost_retry_max", "LOST_RETRY_MAX", "Lost device: retry limit", 0, 255,
     "0 = unlimited retries, each with a 200-millisecond router unfreeze (legacy)|1..254 = at most that many "
     "retries, slot-bound (served in the free slot, no unfreeze), then the request fails|255 = unlimited retries, "
     "slot-bound (no unfreeze)"},
    {"wake_burst_tr_keep", "WAKE_BURST_TR_KEEP", "Wake burst: keep the Time Reset", 0, 2,
     "0 = legacy: no time reset during a wake burst (1.25 / 2.5 s without time resets)|1 = a time reset is sent "
     "inside the burst at its due moment, cycle UNFROZEN per wake packet (the rovik hears them all and still holds "
     "its stream - no slot list)|2 = a time reset inside the burst with the cycle kept FROZEN - the wake packet "
     "only locks the distance measurement for 500 ms (the rovik keeps its grid)"},
    {"sleep_cmd_us_pause_ms", "SLEEP_CMD_US_PAUSE_MS", "Sleep / wake command: ultrasound cycle pause, ms", 0, 65535,
     "1000 = legacy (a sleep or wake command of ANY device pauses the ultrasound cycle - and its time resets - for "
     "one second)|0 = no pause: the time resets keep their grid through the command (the rovik stream does not "
     "stop)|other = the pause in milliseconds"},
    {"ah_tr_guard", "AH_TR_GUARD", "Anybody-home: guard before the Time Reset", 0, 1,
     "0 = legacy: the free-slot anybody-home probe is sent whenever the slot allows - during a wake its reply "
     "window (about 40 milliseconds) crosses the next time-reset moment and the time reset leaves 34..80 "
     "milliseconds late (outside the rovik's listening window)|1 = the probe is skipped in a cycle where its reply "
     "window would end after the next time reset minus the prepare delay; discovery goes on in the other cycles"},
};

// Reads in binary so that CR LF pairs and all offsets stay as they are on disk. An empty file
// succeeds with empty text, because only a read error marks in as bad; on failure out is left
// alone.
bool read_whole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return false;
  out = s.str();
  return true;
}

// Writes the text to a temporary file beside path, flushed to the disk, then renames it
// over path; false with the reason, path untouched, on any failure.
bool replace_file(const std::string& path, const std::string& text, std::string& reason) {
  // The temporary file lies in the same folder and so normally on the same file system, which
  // rename needs to replace path in one step. A reader then finds either the old text or the whole
  // new one.
  const std::string tmp = path + ".tmp_modemtimings";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    reason = "cannot write " + tmp + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  // A write may take only part of the text. With 3000 bytes and a first write of 2000, the next
  // starts at offset 2000 and asks for 1000. An interrupted call is repeated; any other error
  // leaves done short, which counts as failure below.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += size_t(n);
  }
  // Saved before close, which may set errno itself; it supplies the reason when the text was not
  // written in full.
  const int write_errno = errno;
  // The data must reach the disk before the rename; otherwise a crash could leave the new name on
  // a file whose content was never stored.
  const bool synced = done == text.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!synced) {
    reason = "cannot write " + tmp + ": " + std::strerror(done == text.size() ? errno : write_errno);
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    reason = "cannot replace " + path + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

std::string file_name_of(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string lower(std::string s) { return lower_ascii(std::move(s)); }

}  // namespace

// The index is not checked: it must lie in 0 to kRouterTimingKeys - 1, so a result of
// router_timing_index has to be tested for -1 first.
const router_timing_key& router_timing_keys(int index) { return kKeys[index]; }

int router_timing_index(const std::string& command_key) {
  for (int i = 0; i < kRouterTimingKeys; ++i)
    if (command_key == kKeys[i].command_key) return i;
  return -1;
}

// The text "0 = a|1 = b" becomes two lines. The piece after the last bar is added before the loop
// ends, so a text without a bar still gives one line.
std::string options_as_lines(const std::string& options) {
  std::string out;
  size_t start = 0;
  while (true) {
    const size_t bar = options.find('|', start);
    out += "\r\n      " + options.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return out;
}

// Walks the text line by line and rewrites at the first match, in the order backup, template,
// change record. message is set on every way out, with the reason on failure and the old and new
// line on success.
bool template_rewrite_key(const std::string& path, const std::string& key, const std::string& value,
                          std::string& message, template_change* change) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    message = "file not found: " + path;
    return false;
  }
  std::string text;
  if (!read_whole(path, text)) {
    message = "cannot read " + path;
    return false;
  }
  // With the "=" in the search text a longer key that merely starts the same does not match. The
  // comparison is exact and starts at the line's first column, so "KEY =" or an indented line is
  // passed over.
  const std::string head = key + "=";
  size_t pos = 0;
  int line = 1;
  // pos may equal the text's size, for an empty file or after a final newline. compare accepts
  // that position, and the break below keeps pos from going beyond it, where compare would throw.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    size_t content_end = end;
    // The CR is kept out of the replaced part, so "LOST_RETRY_MAX= 0" with CR LF and the value 3
    // becomes "LOST_RETRY_MAX= 3" with the same CR LF.
    if (content_end > pos && text[content_end - 1] == '\r') --content_end;
    if (text.compare(pos, head.size(), head) == 0 && content_end - pos >= head.size()) {
      const std::string old_line = text.substr(pos, content_end - pos);
      const std::string new_line = key + "= " + value;
      const std::string backup = path + kRouterTimingsBackupSuffix;
      std::string reason;
      // A backup that already exists belongs to an earlier rewrite. It is not overwritten, and the
      // false flag later tells the undo to leave it in place.
      const bool backup_made = !std::filesystem::exists(backup);
      if (backup_made && !replace_file(backup, text, reason)) {
        message = "the backup could not be written - " + reason;
        return false;
      }
      const std::string updated = text.substr(0, pos) + new_line + text.substr(content_end);
      if (!replace_file(path, updated, reason)) {
        // The template was not changed, so the backup just made goes too and a later rewrite will
        // make its own.
        if (backup_made) std::filesystem::remove(backup);
        message = reason;
        return false;
      }
      // Filled only after the template has been replaced. It holds the whole former file, not just
      // the line.
      if (change) *change = {path, text, backup_made};
      message = "line " + std::to_string(line) + ": \"" + old_line + "\" -> \"" + new_line + "\" (backup " +
                file_name_of(backup) + ")";
      return true;
    }
    if (end >= text.size()) break;
    pos = end + 1;
    ++line;
  }
  message = "key " + key + " not found in " + path;
  return false;
}

// Writes the complete old text back, so any edit made to the template since the rewrite is lost as
// well. The backup is removed only after that has worked; a failure to remove it is ignored and
// the result is still true.
bool template_change_undo(const template_change& change) {
  std::string reason;
  if (!replace_file(change.path, change.old_text, reason)) return false;
  std::error_code ec;
  if (change.backup_made) std::filesystem::remove(change.path + kRouterTimingsBackupSuffix, ec);
  return true;
}

// Looks only at the file's own lines and does not follow other includes. The name must match in
// full, so one with a folder in front does not count, and a file that cannot be read gives false
// just like a missing line.
bool defaults_file_includes_template(const std::string& path) {
  std::string text;
  if (!read_whole(path, text)) return false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::string t = trim_command_text(line);
    if (t.size() < 8 || lower(t.substr(0, 8)) != "include=") continue;
    if (lower(trim_command_text(std::string_view(t).substr(8))) == kRouterTimingsTemplate) return true;
  }
  return false;
}

// The text ends without a full stop because the command adds its own ending to it.
std::string include_missing_text(const std::string& path) {
  return "the modem defaults file " + path +
         " does NOT include the template (no line \"INCLUDE= template_default_modem_router_timings.ini\") - the "
         "defaults loader never sees the router-timings keys, the portion 17 would carry mask 0 and change NOTHING "
         "on the modem. Fix: add the line INCLUDE= template_default_modem_router_timings.ini to that file (the repo "
         "defaults/default_modem_hw32.ini has it as its 5th INCLUDE; every value of the template equals the modem "
         "hard default, so applydefaults uploads the same timings as before)";
}

// The value is returned even when seen is false, so callers must look at seen before treating it
// as set by a file. An index outside the table gives 0 and seen false.
int32_t router_timing_value(const trobot_vodudoduz_parameters& device, int index, bool& seen) {
  const modem_defaults_image& m = device.modem_defaults;
  const uint8_t* b = m.bytes.data();
  // Low byte first: the bytes 244 and 1 give 244 + 1 * 256 = 500.
  auto u16 = [&](size_t at) { return int32_t(b[at] | b[at + 1] << 8); };
  seen = false;
  switch (index) {
    case 0:
      seen = (m.mask(kModemTimingsPresent1) >> 42) & 1;
      return u16(253);
    case 1:
    case 2:
    case 3:
      // Index 1 uses bit 0 and the first tail byte, index 3 uses bit 2 and the third.
      seen = (b[kModemTail1Present] >> (index - 1)) & 1;
      return b[kModemTail1 + size_t(index - 1)];
    case 4:
      seen = b[kModemTail2Present] & 1;
      return u16(kModemTail2);
    case 5:
      seen = (b[kModemTail2Present] >> 1) & 1;
      // The third byte of the second tail, since the 16-bit value of index 4 takes the first two.
      return b[kModemTail2 + 2];
    default:
      return 0;
  }
}

uint8_t router_timing_tail_mask(const trobot_vodudoduz_parameters& device) {
  return device.modem_defaults.bytes[kModemTail1Present];
}

namespace {
// Set by the first router-timings command and never cleared, so it stays true until the program
// ends.
std::atomic<bool> portion17_armed{false};
}  // namespace

void arm_portion17_hook() { portion17_armed = true; }
bool portion17_hook_armed() { return portion17_armed; }

// The head must keep its wording: the command's OK answer tells the user to look for it in the
// journal. By the text of the first line, bytes=134 stands for the base part with the tail and
// bytes=128 for the base part alone.
void on_portion17_done(bool ok, int bytes, const std::string& device_name) {
  const std::string head = "MODEMTIMINGS PORTION 17 -> " + device_name + ": ok=" + (ok ? "True" : "False") +
                           " bytes=" + std::to_string(bytes);
  events_journal_write(head + " (1 + 133 = the base part + the tail; 1 + 127 = the base part alone). " +
                       modemtimings_readback_text());
  events_journal_write(head);
}

// Covers the four settings the event carries; the sleep-command pause and the anybody-home guard
// are not among them.
std::string modemtimings_readback_text() {
  const tr_defer_readback r = tr_defer_readback_get();
  if (!r.present)
    return "read-back: none yet - the modem reports its ACTIVE router-timings values only inside its time-reset "
           "deferral event (general event code 7, bytes 10..14; an older modem never sends one); no such event "
           "received";
  // The times are in days, so a difference of 0.0005 gives 43.2 and is shown as 43 seconds. An
  // event time ahead of the local clock is shown as age 0 rather than a negative one.
  const long age = std::lround(std::max(0.0, (now_local_days() - r.event_time) * 86400.0));
  return "read-back (the last modem time-reset deferral event, code 7, age " + std::to_string(age) +
         " s): ext_rq_us_delay_ms=" + std::to_string(r.ext_rq_us_delay_ms) +
         " exchange_timeout_ms_500k=" + std::to_string(r.exchange_timeout_ms_500k) +
         " lost_retry_max=" + std::to_string(r.lost_retry_max) +
         " wake_burst_tr_keep=" + std::to_string(r.wake_burst_tr_keep);
}

}  // namespace vz
