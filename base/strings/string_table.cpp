/*
 * Builds a table of texts sorted by id and finds them by binary search. Entries go into free
 * elements first; build_string_table then sorts them and sets the count, and while that count is
 * zero a lookup gives a failure text. A language switch stores the column to read before it runs
 * the updaters, so the captions they look up are already in the new language.
 */
#include "base/strings/string_table.h"

#include <algorithm>

#include "base/state/global_state.h"

namespace vz {

namespace {

std::vector<tlangstrings> g_table;
int32_t g_entry_count = 0;
uint8_t g_language = 1;

// Index just after the last element in use; free elements all have the id s_nil.
size_t first_free() {
  size_t n = g_table.size();
  while (n > 0 && g_table[n - 1].id == s_nil) --n;
  return n;
}

}  // namespace

void add_string(const std::string& text0, const std::string& text1, tmystrings_index id) {
  if (g_table.empty() || g_table.back().id != s_nil) g_table.resize(g_table.size() + 100);
  g_table[first_free()] = {text0, text1, id};
}

void add_string_both(const std::string& text, tmystrings_index id) { add_string(text, text, id); }

void build_string_table() {
  add_all_strings();
  // Free elements are counted too: 250 rows leave a table of 300, and the 50 free ones, having the
  // lowest id, sort to the front. The search must therefore cover the whole table, not just the
  // number of rows.
  g_entry_count = int32_t(g_table.size());
  // Stable, so of two entries with the same id the lookup finds the one added first.
  std::stable_sort(g_table.begin(), g_table.end(),
                   [](const tlangstrings& a, const tlangstrings& b) { return a.id < b.id; });
}

void clear_string_table() {
  g_table.clear();
  g_entry_count = 0;
}

int32_t string_entry_count() { return g_entry_count; }

std::string ml_string(tmystrings_index id) {
  if (g_entry_count == 0) return "fail: no strings list";
  if (app_closing() || id == s_nil) return {};
  auto it = std::lower_bound(g_table.begin(), g_table.begin() + g_entry_count, id,
                             [](const tlangstrings& e, tmystrings_index v) { return e.id < v; });
  if (it == g_table.begin() + g_entry_count || it->id != id) return "ERROR!!! UNDEFINED STRING!!!";
  return g_language == 0 ? it->text0 : it->text1;
}

uint8_t current_language() { return g_language; }

void set_language(int language) {
  g_language = language == 1 ? 1 : 0;
  language_updaters().update_all();
}

void apply_language() { set_language(g_language); }

// Registering A, B and C in turn gives the calling order A, C, B.
void tlang_updator_list::add(std::unique_ptr<tlang_updator> updater) {
  // The first one registered runs first; every later one goes right after it.
  updaters_.insert(updaters_.empty() ? updaters_.end() : updaters_.begin() + 1, std::move(updater));
}

void tlang_updator_list::update_all() {
  for (auto& u : updaters_)
    if (u) u->update();
}

tlang_updator_list& language_updaters() {
  static tlang_updator_list list;
  return list;
}

void strings_init() {
  g_language = 1;
  // Emptied before the build, which only appends: a second start would otherwise hold every row
  // twice.
  clear_string_table();
  build_string_table();
  language_updaters().clear();
}

}  // namespace vz
