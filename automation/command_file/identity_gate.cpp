/*
 * Tells whether a command may run only while the bound unit is confirmed as the main modem.
 * run_command asks before it dispatches; the decision rests on the words of the line alone, and no
 * unit is checked here.
 */
#include "automation/command_file/identity_gate.h"

#include <algorithm>
#include <array>

#include "automation/command_file/command_files.h"

namespace vz {

namespace {

// Whole words are compared, so a longer word needs its own entry, as flash and flashmodem have.
constexpr std::array<std::string_view, 27> kAlwaysGated = {
    "sleep",  "wake",       "deepsleep", "devsleep", "devwake", "applydefaults", "loadmap", "setrate", "setprofile",
    "setzone", "setzonebox", "setheight", "flash",    "flashmodem", "flashexpect", "remove", "chaddr",  "setaddr",
    "freezemap", "erase",   "unfreeze",  "restart",  "reset",   "usbhold",       "radiohunt", "sweep", "imurec"};
constexpr std::array<std::string_view, 8> kGatedWithArguments = {
    "modemtimings", "yawmode", "imurate", "loopset", "streamch", "comeback", "fparam", "cftau"};

template <size_t N>
bool listed(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

command_split split_command(std::string_view line) {
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {std::string(line), {}};
  return {std::string(line.substr(0, blank)), trim_command_text(line.substr(blank + 1))};
}

bool identity_gate_applies(std::string_view line) {
  const command_split s = split_command(line);
  if (listed(kAlwaysGated, s.word)) return true;
  if (!listed(kGatedWithArguments, s.word)) return false;
  // Blanks are counted, so "3 7" gives 2, and a doubled blank adds one more.
  const size_t n = s.args.empty() ? 0 : size_t(std::count(s.args.begin(), s.args.end(), ' ')) + 1;
  if (s.word == "modemtimings" && s.args == "status") return false;
  if (s.word == "comeback" && (s.args.empty() || s.args == "status")) return false;
  // "fparam 3 7" passes ungated and "fparam 3 7 1" is gated; the other words of this list are
  // gated from two arguments on.
  if (s.word == "fparam" && n <= 2) return false;
  if (s.word == "modemtimings" || s.word == "comeback") return n >= 2;
  if (s.word == "fparam") return n >= 3;
  return n >= 2;
}

}  // namespace vz
