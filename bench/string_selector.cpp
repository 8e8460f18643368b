/*
 * Keeps a never-empty list of texts and an index that stays inside it. The constructor sets up
 * both, set_index() clamps and next() wraps, so current_text() can index without a check.
 */
#include "bench/string_selector.h"

namespace vz {

tstring_selector::tstring_selector(const std::vector<std::string>& texts, int32_t index, change_callback on_change)
    : on_change_(std::move(on_change)) {
  texts_.reserve(texts.size());
  for (const std::string& t : texts) texts_.push_back(t.size() > kMaxText ? t.substr(0, kMaxText) : t);
  // next() divides by count() and set_index() uses count() - 1, so both need at least one entry.
  if (texts_.empty()) texts_.emplace_back();
  set_index(index);
}

tstring_selector tstring_selector::create_numbered(const std::vector<int32_t>& numbers, const std::string& suffix,
                                                   int32_t index, change_callback on_change) {
  std::vector<std::string> texts;
  texts.reserve(numbers.size());
  for (int32_t n : numbers) texts.push_back(std::to_string(n) + suffix);
  return tstring_selector(texts, index, std::move(on_change));
}

void tstring_selector::set_index(int32_t index) {
  if (index < 0) index = 0;
  // With three entries, 5 becomes 2 and -1 has already become 0.
  if (index >= count()) index = count() - 1;
  index_ = index;
}

void tstring_selector::next() {
  // The index moves before the callback, which can therefore read the new entry through
  // current_text().
  index_ = (index_ + 1) % count();
  if (on_change_) on_change_(index_, *this);
}

}  // namespace vz
