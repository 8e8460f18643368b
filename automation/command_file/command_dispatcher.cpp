/*
 * Decides which handler answers a command line. The lower-cased line is matched against a fixed
 * table, the row found is reduced to its key, and the handler plugged under that key gets the line
 * as written. Rows and handlers are joined by the key alone, so one handler can serve several
 * rows, and a key without a row cannot be plugged. A handler must be plugged before the first line
 * that needs it; until then a known word gets an error answer.
 */
#include "automation/command_file/command_dispatcher.h"

#include "automation/command_file/command_files.h"

namespace vz {

namespace {

constexpr match_kind exact = match_kind::exact;
constexpr match_kind prefix = match_kind::prefix;

}  // namespace

// Built once, on the first call, and not changed afterwards, so pointers to its rows stay valid
// while the program runs. A prefix row without a trailing blank also takes longer words:
// "recstate" matches "recstatex". The blank keeps "flash " from taking "flashband 1" and "fparam "
// from taking "fparam2 1". A new row must stand before any shorter prefix that would take its
// lines.
const std::vector<command_row>& command_table() {
  static const std::vector<command_row> rows = {
    {"status", exact},
    {"heartbeat", exact},
    {"sleep", exact},
    {"wake", exact},
    {"devsleep ", prefix},
    {"devwake ", prefix},
    {"devoff ", prefix},
    {"devon ", prefix},
    {"routed", exact},
    {"modemch ", prefix},
    {"radioregs", exact},
    {"radioregs ", prefix},
    {"streamch ", prefix},
    {"usprefilter ", prefix},
    {"ekftrack ", prefix},
    {"erasemap", exact},
    {"imuread ", prefix},
    {"loopset ", prefix},
    {"cftau ", prefix},
    {"rhufeed", prefix},
    {"rovikrate", exact},
    {"rhumode", prefix},
    {"rhuparam", prefix},
    {"imurec ", prefix},
    {"recstate ", prefix},
    {"recstate", prefix},
    {"recstart ", prefix},
    {"recstart", prefix},
    {"recreset ", prefix},
    {"recreset", prefix},
    {"recstop ", prefix},
    {"recstop", prefix},
    {"recdrain ", prefix},
    {"recdrain", prefix},
    {"recpause ", prefix},
    {"recpause", prefix},
    {"fparam ", prefix},
    {"fparam2 ", prefix},
    {"rhuch ", prefix},
    {"sweep ", prefix},
    {"modemprof ", prefix},
    {"sweepstop", exact},
    {"rfscan ", prefix},
    {"rfscanstop", exact},
    {"notx ", prefix},
    {"tx ", prefix},
    {"txpolicy ", prefix},
    {"txpolicy", prefix},
    {"flashband ", prefix},
    {"flashband", prefix},
    {"usbhold ", prefix},
    {"usbhold", prefix},
    {"fusion ", prefix},
    {"guistall ", prefix},
    {"imurate ", prefix},
    {"yawmode ", prefix},
    {"panel ", prefix},
    {"trtimings", exact},
    {"setrate", exact},
    {"setrate ", prefix},
    {"admin ", prefix},
    {"trtimings ", prefix},
    {"logstate", exact},
    {"newlog", exact},
    {"autojoin", exact},
    {"autojoin ", prefix},
    {"oscillhat", exact},
    {"oscillhat ", prefix},
    {"extusb", exact},
    {"smreplace ", prefix},
    {"readmit", exact},
    {"twinguard ", prefix},
    {"twinguard", prefix},
    {"rhustream ", prefix},
    {"rhustream", prefix},
    {"drawstats", exact},
    {"fillstats", exact},
    {"clockcheck", exact},
    {"streamfill ", prefix},
    {"streamfill", prefix},
    {"comeback ", prefix},
    {"comeback", prefix},
    {"rssi ", prefix},
    {"rssi", prefix},
    {"modemtimings ", prefix},
    {"modemtimings", prefix},
    {"uscurves ", prefix},
    {"uscurves", prefix},
    {"cpnose", exact},
    {"radiohunt ", prefix},
    {"radiohunt", prefix},
    {"nosleep ", prefix},
    {"fitmap", exact},
    {"center", exact},
    {"flashcheck ", prefix},
    {"flashmodem ", prefix},
    {"flash ", prefix},
    {"mapplan", exact},
    {"mapstart ", prefix},
    {"maprot ", prefix},
    {"mapaxes ", prefix},
    {"reset ", prefix},
    {"remove ", prefix},
    {"applydefaults ", prefix},
    {"chaddr ", prefix},
    {"cpusleep ", prefix},
    {"pairdist ", prefix},
    {"distdump", exact},
    {"search", exact},
    {"mapupdate", exact},
    {"mapapply", exact},
    {"setaxis ", prefix},
    {"setorigin ", prefix},
    {"loadmap ", prefix},
    {"setzoneauto", exact},
    {"setzonebox ", prefix},
    {"setzone ", prefix},
    {"zonefit", exact},
    {"viewdiag", exact},
    {"mapclick ", prefix},
    {"uidock", prefix},
    {"uictrl", prefix},
    {"viewdir", prefix},
    {"uiview", prefix},
    {"select ", prefix},
    {"rhuaddr ", prefix},
    {"resetbtn", exact},
    {"trafficlog on", exact},
    {"trafficlog off", exact},
    {"control press", exact},
    {"control", exact},
    {"heading ", prefix},
    {"mapzoom ", prefix},
    {"freezemap on", exact},
    {"freezemap on norestart", exact},
    {"freezemap", exact},
    {"freezemap off", exact},
    {"unfreezemap", exact},
    {"rovikmap ", prefix},
    {"setaddr ", prefix},
    {"setheight ", prefix},
    {"advnia ", prefix},
    {"boost ", prefix},
    {"mapupload ", prefix},
    {"rmbeacon ", prefix},
    {"wakemap", exact},
    {"bootwindow ", prefix},
    {"radioinfo", exact},
    {"setprofile ", prefix},
    {"usbscan", exact},
    {"usbconnect ", prefix},
    {"flashstatus", exact},
    {"flashexpect ", prefix},
    {"flashexpect", prefix},
    {"help", exact},
  };
  return rows;
}

std::string command_key(const command_row& row) {
  // Inner blanks stay, so "freezemap on" and "freezemap off" are separate keys with a handler
  // each, while "setrate" and "setrate " share the key "setrate".
  std::string key = row.word;
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

const command_row* match_command(const std::string& cmd) {
  for (const command_row& row : command_table()) {
    const std::string_view word = row.word;
    // A line shorter than the row's word compares unequal, so a bare "devsleep" does not match
    // "devsleep " and counts as unknown. The table is in lower case, hence the caller lower-cases
    // the line first.
    if (row.match == match_kind::exact ? cmd == word : cmd.compare(0, word.size(), word) == 0) return &row;
  }
  return nullptr;
}

bool command_dispatcher::set_handler(const std::string& key, command_handler handler) {
  bool known = false;
  // A key that no row yields, such as a misspelt one or "setrate " with its blank, is refused, as
  // dispatch could never reach its handler.
  for (const command_row& row : command_table()) known = known || command_key(row) == key;
  if (!known) return false;
  // Plugging a key again replaces its handler, which keeps one entry per key; an empty handler
  // switches the command off.
  for (auto& h : handlers_) {
    if (h.first != key) continue;
    h.second = std::move(handler);
    return true;
  }
  handlers_.emplace_back(key, std::move(handler));
  return true;
}

bool command_dispatcher::has_handler(const std::string& key) const {
  for (const auto& h : handlers_)
    if (h.first == key && h.second) return true;
  return false;
}

bool command_dispatcher::dispatch(const std::string& cmd, const std::string& raw) const {
  const command_row* row = match_command(cmd);
  if (!row) return false;
  const std::string key = command_key(*row);
  for (const auto& h : handlers_) {
    if (h.first != key || !h.second) continue;
    // h refers into handlers_, so a handler must not plug or clear handlers while it runs.
    h.second(raw);
    return true;
  }
  // True is returned here as well, because the line has had its answer; on false, run_command
  // would replace it with the unknown-command one.
  write_command_result("ERROR " + key + ": this command is not available in this build");
  return true;
}

void command_dispatcher::clear() { handlers_.clear(); }

command_dispatcher& command_handlers() {
  static command_dispatcher dispatcher;
  return dispatcher;
}

// run_command refuses unprintable or overlong lines earlier, so the text it has quoted here is at
// most 1024 printable characters.
std::string unknown_command_answer(const std::string& cmd) {
  return "ERROR: unknown command \"" + cmd + "\" (try: help)";
}

}  // namespace vz
