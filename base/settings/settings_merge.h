// Two copies of the program beside each other keep their settings in one file, and each
// saves on every change. A save writes only what this copy changed since it last read or
// wrote the file: every other setting keeps the line the other copy wrote meanwhile, so
// neither copy takes back the other's changes. A setting both changed takes the last
// writer's value.
#pragma once

#include <string>

namespace vz {

struct global_params;
struct settings_load_notes;

// The three-way join by key: every key whose line in ours equals its line in base takes the
// file's line (or none, where the file has none), every other key ours; keys only the file
// has come after, unless base had them (ours dropped them). Lines without a key are left
// out, as the loader skips them.
std::string merge_settings_text(const std::string& base, const std::string& ours, const std::string& file);

// One copy's view of its settings file: what the file held when this copy last read or
// wrote it, and the copy's own text then.
class settings_file_view {
 public:
  bool load(global_params& p, const std::string& path, bool first_start, settings_load_notes* notes = nullptr);
  // Throws as the plain save does when the file cannot be written.
  void save(const global_params& p, const std::string& path);
  // Forgets the file (a file kept aside, a new start from the defaults).
  void forget() { path_.clear(); }

 private:
  std::string path_, file_text_, own_text_;
};

// The program's own view, used by the program's settings loads and saves.
settings_file_view& program_settings_view();

}  // namespace vz
