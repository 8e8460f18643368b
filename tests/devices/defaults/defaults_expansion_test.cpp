/*
 * Expands small files written with put against the two folders of loader.folders and compares the
 * flat list of lines, the ok flag and the failure text. The helper expanded hands back the lines
 * alone, so tests of failures call expand_defaults_file directly. Within a test put overwrites a
 * file of the same name, which the table-driven loops rely on. One test also goes through
 * loader.open, where a failed expansion becomes a false result and a trace line.
 */
#include "devices/defaults/defaults_expansion.h"

#include <gtest/gtest.h>

#include "defaults_fixture.h"

namespace vz {
namespace {

using testing_defaults::defaults_fixture;
using lines = std::vector<std::string>;

class defaults_expansion : public defaults_fixture {};

TEST_F(defaults_expansion, a_later_key_replaces_the_templates_key_in_its_section) {
  put("default_x.ini", "[beacon]\nMODE_B0=1\nMODE_B9=4\n");
  put("dev.ini", "INCLUDE=default_x.ini\nMODE_B0=2\n");
  // MODE_B0=1 is dropped and the device's value stands at its own later place, so B9 now comes
  // first. The device line counts as part of [beacon] because the section opened in the template
  // is still current after the include.
  EXPECT_EQ(expanded("dev.ini"), (lines{"[beacon]", "MODE_B9=4", "MODE_B0=2"}));
}

TEST_F(defaults_expansion, equal_keys_of_different_sections_both_stay) {
  // The gradient sections repeat their key names; each section keeps its own.
  put("dev.ini", "[distance_grad_trigger1]\nDIST_GRAD_D0=1\n[distance_grad_trigger2]\nDIST_GRAD_D0=2\n"
                 "[distance_grad_trigger1]\ndist_grad_d0 =3\n");
  // Keys match regardless of case and of blanks before the equals sign, so dist_grad_d0 removes
  // DIST_GRAD_D0=1 from the first block although another section lies between. The first header
  // stays with nothing under it.
  EXPECT_EQ(expanded("dev.ini"), (lines{"[distance_grad_trigger1]", "[distance_grad_trigger2]", "DIST_GRAD_D0=2",
                                        "[distance_grad_trigger1]", "dist_grad_d0 =3"}));
  EXPECT_EQ(expanded("dev.ini", true).size(), 6u);
}

TEST_F(defaults_expansion, include_lines) {
  put("x.ini", "[a]\nK=1\n");
  put("dev_lower.ini", "include=x.ini\n");
  put("dev_nine.ini", "INCLUDE=x\n");
  put("dev_blank.ini", "  INCLUDE=  x.ini  \n");
  EXPECT_EQ(expanded("dev_lower.ini"), (lines{"[a]", "K=1"}));
  // INCLUDE=x yields neither the contents of x.ini, as no extension is added, nor the line itself.
  EXPECT_EQ(expanded("dev_nine.ini"), lines{});
  EXPECT_EQ(expanded("dev_blank.ini"), (lines{"[a]", "K=1"}));
}

TEST_F(defaults_expansion, a_template_in_both_folders_is_taken_twice_the_profiles_copy_last) {
  put("t.ini", "[s]\nA=1\nB=2\n");
  put("t.ini", "[s]\nA=9\n", true);
  put("dev.ini", "INCLUDE=t.ini\n");
  // The folders are taken in the order of loader.folders, so A=9 arrives later and replaces A=1,
  // while B=2 has no later rival.
  EXPECT_EQ(expanded("dev.ini"), (lines{"[s]", "B=2", "[s]", "A=9"}));
}

TEST_F(defaults_expansion, hexadecimal_values) {
  struct row {
    const char* line;
    bool ok;
    const char* becomes;
  };
  // A hexadecimal value is rewritten in decimal after a blank, and text between the equals sign
  // and 0x is lost, as with junk. 0xFFFFFFFF is the largest value accepted; one more is refused
  // instead of wrapping to 0.
  const row rows[] = {
      {"US_TX_PERIODS=0x0A", true, "US_TX_PERIODS= 10"},
      {"MODE_B9=0x1F", true, "MODE_B9= 31"},
      {"K= junk 0xFFFFFFFF", true, "K= 4294967295"},
      {"K=0x1G", false, nullptr},
      {"K=10x", false, nullptr},
      {"K=0x100000000", false, nullptr},
      {"K=0x", false, nullptr},
      {"K=0X1F", true, "K=0X1F"},  // only a lower-case x marks hexadecimal
  };
  for (const auto& r : rows) {
    put("dev.ini", std::string("[s]\n") + r.line + "\nAFTER=1\n");
    const auto e = expand_defaults_file(defaults_dir() + "dev.ini", false, loader.folders);
    EXPECT_EQ(e.ok, r.ok) << r.line;
    if (r.ok) {
      EXPECT_EQ(e.lines, (lines{"[s]", r.becomes, "AFTER=1"})) << r.line;
    } else {
      EXPECT_EQ(e.lines, lines{"[s]"}) << r.line << ": the rest of the file is not expanded";
      EXPECT_NE(e.failure.find(r.line), std::string::npos) << e.failure;
    }
  }
}

TEST_F(defaults_expansion, a_failing_template_stops_only_itself) {
  put("bad.ini", "A=1\nB=0xZZ\nC=3\n");
  put("dev.ini", "INCLUDE=bad.ini\nD=4\n");
  const auto e = expand_defaults_file(defaults_dir() + "dev.ini", false, loader.folders);
  EXPECT_FALSE(e.ok);
  // C=3 is lost with the rest of bad.ini, but A=1 stays and the outer file runs on to D=4. A
  // filled list is therefore no sign of success; ok has to be checked.
  EXPECT_EQ(e.lines, (lines{"A=1", "D=4"}));
}

TEST_F(defaults_expansion, include_names_stay_inside_their_folder) {
  // This file and sub/t.ini really exist, so their refusal must come from the name. A missing
  // target would be skipped with ok still true and could hide a name that was let through.
  put("inside.ini", "[s]\nSECRET=1\n", true);
  std::filesystem::create_directories(defaults_dir() + "sub");
  put("sub/t.ini", "[s]\nK=1\n");
  for (const char* name : {"../profiles/inside.ini", "sub/t.ini", "..", "sub\\t.ini", "c:t.ini",
                           "/etc/passwd"}) {
    put("dev.ini", std::string("INCLUDE=") + name + "\n[s]\nOWN=1\n");
    const auto e = expand_defaults_file(defaults_dir() + "dev.ini", false, loader.folders);
    EXPECT_FALSE(e.ok) << name;
    EXPECT_EQ(e.lines, (lines{"[s]", "OWN=1"})) << name;
    EXPECT_NE(e.failure.find("not a bare file name"), std::string::npos) << e.failure;
  }
}

TEST_F(defaults_expansion, a_template_that_includes_itself_fails_instead_of_recursing) {
  put("self.ini", "A=1\nINCLUDE=self.ini\n");
  put("ping.ini", "P=1\nINCLUDE=pong.ini\n");
  put("pong.ini", "Q=1\nINCLUDE=ping.ini\n");
  // ping.ini comes back by way of pong.ini, so comparing a file with its direct includer would not
  // be enough to end the recursion.
  for (const char* start : {"self.ini", "ping.ini"}) {
    const auto e = expand_defaults_file(defaults_dir() + start, false, loader.folders);
    EXPECT_FALSE(e.ok) << start;
    EXPECT_NE(e.failure.find("includes itself"), std::string::npos) << e.failure;
  }
}

TEST_F(defaults_expansion, nesting_beyond_the_limit_fails_and_up_to_it_loads) {
  // levels counts the includes, not the files: chain(2) writes n0.ini, n1.ini and n2.ini. A longer
  // second chain overwrites the first one's last file with a link.
  auto chain = [&](int levels) {
    for (int i = 0; i < levels; ++i)
      put("n" + std::to_string(i) + ".ini", "K" + std::to_string(i) + "=1\nINCLUDE=n" + std::to_string(i + 1) + ".ini\n");
    put("n" + std::to_string(levels) + ".ini", "LAST=1\n");
    return expand_defaults_file(defaults_dir() + "n0.ini", false, loader.folders);
  };
  const auto at_limit = chain(kIncludeDepthMax);
  EXPECT_TRUE(at_limit.ok) << at_limit.failure;
  EXPECT_EQ(at_limit.lines.back(), "LAST=1");
  const auto beyond = chain(kIncludeDepthMax + 1);
  EXPECT_FALSE(beyond.ok);
  EXPECT_NE(beyond.failure.find("deeper"), std::string::npos) << beyond.failure;
}

TEST_F(defaults_expansion, lines_are_cut_trimmed_and_comments_kept) {
  // 0xZZ would be refused in a value, but a comment line is not converted. The L line has 302
  // characters and is cut without failing.
  put("dev.ini", "  ; note = 0xZZ  \r\n\tK=1 \r\nL=" + std::string(300, '7') + "\n");
  const auto e = expand_defaults_file(defaults_dir() + "dev.ini", false, loader.folders);
  ASSERT_TRUE(e.ok) << e.failure;
  ASSERT_EQ(e.lines.size(), 3u);
  EXPECT_EQ(e.lines[0], "; note = 0xZZ");
  EXPECT_EQ(e.lines[1], "K=1");
  EXPECT_EQ(e.lines[2].size(), kDefaultsLineMax);
}

TEST_F(defaults_expansion, a_missing_template_is_skipped) {
  put("dev.ini", "INCLUDE=nowhere.ini\nK=1\n");
  const auto e = expand_defaults_file(defaults_dir() + "dev.ini", false, loader.folders);
  EXPECT_TRUE(e.ok);
  // A template found in neither folder leaves ok true, unlike a refused name, and its include line
  // vanishes.
  EXPECT_EQ(e.lines, lines{"K=1"});
}


// Three files of 80 lines each: the device file includes the same template 80 times, which
// includes another 80 times. Expanded in full that is 512,000 lines from 2.7 KB of input.
TEST_F(defaults_expansion, includes_that_multiply_stop_the_expansion_at_its_bound) {
  std::string dev, outer, inner;
  for (int i = 0; i < 80; ++i) {
    dev += "INCLUDE=outer.ini\n";
    outer += "INCLUDE=inner.ini\n";
    inner += "K" + std::to_string(i) + "=1\n";
  }
  put("dev.ini", dev);
  put("outer.ini", outer);
  put("inner.ini", inner);
  // With duplicates replaced the list could not outgrow the 80 distinct keys, yet the expansion
  // must still fail. The bound thus has to count lines processed, not just lines held.
  for (bool keep_duplicates : {false, true}) {
    const auto e = expand_defaults_file(defaults_dir() + "dev.ini", keep_duplicates, loader.folders);
    EXPECT_FALSE(e.ok) << keep_duplicates;
    EXPECT_LE(e.lines.size(), kDefaultsExpandedLinesMax + 1) << keep_duplicates;
    for (const char* named : {"at line 1 of", "inner.ini", "included from line", "outer.ini", "dev.ini"})
      EXPECT_NE(e.failure.find(named), std::string::npos) << named << " in: " << e.failure;
  }
  EXPECT_FALSE(loader.open(defaults_dir() + "dev.ini", false, "s"));
  bool told = false;
  for (const auto& l : trace.lines) told = told || l.find("EXPAND FAILED") != std::string::npos;
  EXPECT_TRUE(told) << "the defaults trace names the refusal";
}

TEST_F(defaults_expansion, a_template_named_many_times_is_expanded_each_time) {
  put("slot.ini", "[s]\nR=1\n");
  std::string dev;
  // Repetition is not recursion: slot.ini is finished before the next line names it again, so the
  // check for self-inclusion must forget files already left.
  for (int i = 0; i < 300; ++i) dev += "INCLUDE=slot.ini\n";
  put("dev.ini", dev);
  const auto kept = expand_defaults_file(defaults_dir() + "dev.ini", true, loader.folders);
  EXPECT_TRUE(kept.ok) << kept.failure;
  EXPECT_EQ(kept.lines.size(), 600u);
  const auto replaced = expanded("dev.ini");
  EXPECT_EQ(replaced.size(), 301u) << "each section line stays, the key only once";
  EXPECT_EQ(replaced.back(), "R=1");
}

}  // namespace
}  // namespace vz
