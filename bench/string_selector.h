// A fixed list of texts with one selected entry that clicks step through; the owner hears
// each step through its change callback (the bench's ultrasonic frequency choice).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vz {

class tstring_selector {
 public:
  // The new index and the selector that stepped.
  using change_callback = std::function<void(int32_t, tstring_selector&)>;
  static constexpr size_t kMaxText = 255;

  // Texts longer than kMaxText are cut; an empty list holds one empty entry, so that an
  // index always names an entry. The callback is not called here.
  tstring_selector(const std::vector<std::string>& texts, int32_t index, change_callback on_change = {});
  // One entry per number: its decimal digits followed by the suffix.
  static tstring_selector create_numbered(const std::vector<int32_t>& numbers, const std::string& suffix,
                                          int32_t index, change_callback on_change = {});

  // Below 0 selects the first entry, at or past the end the last; no callback.
  void set_index(int32_t index);
  // The next entry (the last wraps to the first), then the callback.
  void next();
  int32_t index() const { return index_; }
  int32_t count() const { return int32_t(texts_.size()); }
  const std::string& current_text() const { return texts_[size_t(index_)]; }

 private:
  std::vector<std::string> texts_;
  int32_t index_ = 0;
  change_callback on_change_;
};

}  // namespace vz
