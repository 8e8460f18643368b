// The string table: every user-facing text of the program's windows by id, in two language
// columns (0 and 1). Windows are created once, so a language switch re-captions them
// through the language updaters they registered at creation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/strings/string_ids.h"

namespace vz {

struct tlangstrings {
  std::string text0;  // language 0
  std::string text1;  // language 1
  tmystrings_index id = s_nil;
};

// Stores one entry after the last one in use; the table grows in steps of 100 elements.
void add_string(const std::string& text0, const std::string& text1, tmystrings_index id);
void add_string_both(const std::string& text, tmystrings_index id);
// Fills the table with every entry and sorts it by id.
void build_string_table();
void clear_string_table();
int32_t string_entry_count();

// The text of an id in the current language; empty for s_nil and while the program closes.
std::string ml_string(tmystrings_index id);

uint8_t current_language();
// 1 selects language 1, anything else language 0; then every language updater runs.
void set_language(int language);
// Re-captions every window once, in the current language.
void apply_language();

// Something that re-captions a window or control in the current language.
class tlang_updator {
 public:
  virtual ~tlang_updator() = default;
  virtual void update() = 0;
};

// The registered updaters. A switch runs the first one registered first, then the others
// from the most recent back to the second one.
class tlang_updator_list {
 public:
  void add(std::unique_ptr<tlang_updator> updater);
  void update_all();
  size_t size() const { return updaters_.size(); }
  void clear() { updaters_.clear(); }

 private:
  std::vector<std::unique_ptr<tlang_updator>> updaters_;  // in calling order
};
tlang_updator_list& language_updaters();

// Language 1, a built table and an empty updater list (program start).
void strings_init();

// Adds one entry for every row of string_table.inc that has a text (string_table_texts.cpp).
void add_all_strings();

}  // namespace vz
