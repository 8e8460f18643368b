// The router-timing settings of the bound modem as the template of its default settings
// holds them: the six keys with their ranges and options, the rewrite of one template
// line (through a temporary file and a rename, with a one-time backup of the content from
// before the first rewrite), the check that the modem's defaults file includes the
// template, and the values the loaded defaults carry.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

class trobot_vodudoduz_parameters;

constexpr const char* kRouterTimingsTemplate = "template_default_modem_router_timings.ini";
constexpr const char* kRouterTimingsBackupSuffix = ".bak_before_modemtimings";

struct router_timing_key {
  const char* command_key;
  const char* template_key;
  const char* caption;
  int32_t min;
  int32_t max;
  const char* options;  // choices separated by "|"
};
constexpr int kRouterTimingKeys = 6;
const router_timing_key& router_timing_keys(int index);
// The index of a command key (exact, lower case); -1 for none.
int router_timing_index(const std::string& command_key);

// Every option on a line of its own: CR LF and six blanks before each.
std::string options_as_lines(const std::string& options);

// Replaces the first line that begins "<KEY>=" with "<KEY>= <value>", keeping the line's
// end and every other byte; the content from before the first rewrite is kept once beside
// the template. The new template replaces the old only once it is written whole; on any
// failure the old one stays and message says why.
// change, when given, is what undoing the rewrite needs.
struct template_change {
  std::string path;
  std::string old_text;
  bool backup_made = false;
};
bool template_rewrite_key(const std::string& path, const std::string& key, const std::string& value,
                          std::string& message, template_change* change = nullptr);
// Puts the template back as it was before the rewrite and removes the backup the rewrite
// made: a command that fails after the rewrite leaves no file changed.
bool template_change_undo(const template_change& change);

// The defaults file has a line "INCLUDE= template_default_modem_router_timings.ini"
// (either case, blanks around the name allowed).
bool defaults_file_includes_template(const std::string& path);
std::string include_missing_text(const std::string& path);

// A router-timing value of the defaults loaded for the device, and whether the loader saw
// its key.
int32_t router_timing_value(const trobot_vodudoduz_parameters& device, int index, bool& seen);
uint8_t router_timing_tail_mask(const trobot_vodudoduz_parameters& device);

// The modem's answer to the portion journalled (two lines); heard only once a router-timings
// command has run since the program started.
void on_portion17_done(bool ok, int bytes, const std::string& device_name);
void arm_portion17_hook();
bool portion17_hook_armed();

// What the modem last reported of its router timings (its time-reset deferral event).
std::string modemtimings_readback_text();

}  // namespace vz
