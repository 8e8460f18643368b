// The string selector: clamped indexes, the wrap of a step and its report to the owner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/string_selector.h"

using vz::tstring_selector;

namespace {

// Nine entries, so the valid indexes are 0 to 8. The values are in no sorted order, and the 0 at
// index 5 is an ordinary entry, so a test that expects a position must count it in this list.
const std::vector<int32_t> kFrequencies = {19000, 25000, 31000, 37000, 45000, 0, 22000, 28000, 34000};

TEST(string_selector, an_index_outside_the_list_selects_its_nearer_end) {
  struct index_case {
    int32_t given, selected;
    const char* text;
  };
  // 12 and 9 both end at 8, and 9 is the first index past the end. -3 ends at 0, while 5 is in
  // range and stays, showing that a value of 0 is still printed as "0 Hz".
  for (const index_case c : {index_case{12, 8, "34000 Hz"}, index_case{-3, 0, "19000 Hz"},
                             index_case{9, 8, "34000 Hz"}, index_case{5, 5, "0 Hz"}}) {
    SCOPED_TRACE(c.given);
    int calls = 0;
    tstring_selector s = tstring_selector::create_numbered(kFrequencies, " Hz", c.given,
                                                           [&](int32_t, tstring_selector&) { ++calls; });
    EXPECT_EQ(s.index(), c.selected);
    EXPECT_EQ(s.current_text(), c.text);
    // The same index goes in again through the setter, which must clamp as the creation did.
    s.set_index(c.given);
    EXPECT_EQ(s.index(), c.selected);
    EXPECT_EQ(calls, 0);  // neither creating nor setting reports
  }
}

TEST(string_selector, next_wraps_from_the_last_entry_and_reports_the_new_index) {
  std::vector<int32_t> reported;
  // Starting at 7, the first step reaches the last entry, 8, and the second wraps to 0 instead of
  // running past the end.
  tstring_selector s = tstring_selector::create_numbered(kFrequencies, " Hz", 7,
                                                         [&](int32_t i, tstring_selector&) { reported.push_back(i); });
  s.next();
  s.next();
  EXPECT_EQ(reported, (std::vector<int32_t>{8, 0}));
  EXPECT_EQ(s.current_text(), "19000 Hz");

  // One entry: the step stays on it and still reports.
  int calls = 0;
  // Only a report carrying index 0 is counted, so a report of any other index would leave calls at
  // 0.
  tstring_selector one({"only"}, 0, [&](int32_t i, tstring_selector&) { calls += i == 0; });
  one.next();
  EXPECT_EQ(one.index(), 0);
  EXPECT_EQ(calls, 1);
}

TEST(string_selector, long_texts_are_cut_and_an_empty_list_holds_one_entry) {
  tstring_selector s({std::string(300, 'x')}, 0);
  EXPECT_EQ(s.current_text().size(), tstring_selector::kMaxText);
  // The start index 4 has no entry to point to. The selector keeps one empty text instead, so the
  // wrap in next() has a length of 1 to work with.
  tstring_selector empty({}, 4);
  EXPECT_EQ(empty.count(), 1);
  EXPECT_EQ(empty.current_text(), "");
  empty.next();  // no callback, no division by zero
  EXPECT_EQ(empty.index(), 0);
}

}  // namespace
