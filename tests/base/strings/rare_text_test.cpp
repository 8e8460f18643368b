#include "base/strings/rare_text.h"

#include <gtest/gtest.h>

namespace {

// A row shows its caption override whenever the override is not empty: a text set to ""
// (or to a null C string) must read as unset again, or every such row would lose its
// caption to an empty override.
TEST(rare_text, an_emptied_text_reads_as_unset_and_copies_keep_their_own_text) {
  vz::rare_text t;
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(t.str(), "");
  t = "Own words";
  EXPECT_FALSE(t.empty());
  EXPECT_EQ(t, "Own words");
  EXPECT_NE(t.find("words"), std::string::npos);
  for (const char* cleared : {"", static_cast<const char*>(nullptr)}) {
    t = "Own words";
    t = cleared;
    EXPECT_TRUE(t.empty());
  }
  t = std::string("x");
  t = std::string();
  EXPECT_TRUE(t.empty());

  t = "first";
  vz::rare_text copy = t;
  t = "second";
  EXPECT_EQ(copy, "first");
  copy = t;
  t.clear();
  EXPECT_EQ(copy, "second");
  EXPECT_TRUE(t.empty());
  const std::string as_string = copy;
  EXPECT_EQ(as_string, "second");
}

}  // namespace
