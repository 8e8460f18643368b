// The router-timings template: one line rewritten with every other byte kept, the content
// from before the first rewrite kept once, a write that fails leaving the old template, and
// the include line of the modem's defaults file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "automation/commands/router_timings.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace {

using testsupport::read_file;

// Binary mode puts the CR LF pairs on disk unchanged, which the byte-for-byte comparisons below
// rely on. A failed ASSERT_NE leaves only this helper; the calling test runs on.
void write(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

const std::string kTemplate =
    "; router timings\r\n[modem]\r\nEXT_RQ_US_DELAY_MS=500\r\nlost_retry_max=9\r\nLOST_RETRY_MAX =8\r\n"
    "LOST_RETRY_MAX=0\r\nWAKE_BURST_TR_KEEP=0\r\nLOST_RETRY_MAX=7\r\n";

TEST(router_timings_template, one_line_is_rewritten_and_everything_else_kept_with_a_backup_taken_once) {
  testsupport::temp_folder dir;
  const std::string path = dir.path() + "/template_default_modem_router_timings.ini";
  write(path, kTemplate);
  std::string message;
  ASSERT_TRUE(vz::template_rewrite_key(path, "LOST_RETRY_MAX", "3", message)) << message;
  // A line in lower case or with a blank before "=" is not the key's line.
  std::string expected = kTemplate;
  // The 16 characters replaced are the whole of "LOST_RETRY_MAX=0"; the new text has a blank after
  // "=", so the file grows by one byte.
  expected.replace(expected.find("LOST_RETRY_MAX=0"), 16, "LOST_RETRY_MAX= 3");
  EXPECT_EQ(read_file(path), expected);
  EXPECT_EQ(message,
            "line 6: \"LOST_RETRY_MAX=0\" -> \"LOST_RETRY_MAX= 3\" (backup "
            "template_default_modem_router_timings.ini.bak_before_modemtimings)");
  // A second rewrite, of another key, shows that the backup is not refreshed: it must still equal
  // kTemplate, not the content with LOST_RETRY_MAX= 3.
  ASSERT_TRUE(vz::template_rewrite_key(path, "WAKE_BURST_TR_KEEP", "2", message)) << message;
  EXPECT_EQ(read_file(path + ".bak_before_modemtimings"), kTemplate) << "the backup keeps the first content";

  EXPECT_FALSE(vz::template_rewrite_key(path, "AH_TR_GUARD", "1", message));
  EXPECT_EQ(message, "key AH_TR_GUARD not found in " + path);
  EXPECT_FALSE(vz::template_rewrite_key(dir.path() + "/none.ini", "AH_TR_GUARD", "1", message));
  EXPECT_EQ(message, "file not found: " + dir.path() + "/none.ini");
}

TEST(router_timings_template, a_write_that_fails_leaves_the_old_template) {
  testsupport::temp_folder dir;
  const std::string path = dir.path() + "/template_default_modem_router_timings.ini";
  write(path, kTemplate);
  // With a backup already in place none has to be made, so the size limit below meets the write of
  // the new template text.
  write(path + ".bak_before_modemtimings", "old backup\r\n");
  std::string message;
  {
    // The template is far longer than 16 bytes, so its new text cannot be written whole. The inner
    // block ends this object's life before the files are checked.
    testsupport::file_size_limit full_disk(16);
    ASSERT_TRUE(full_disk.active());
    EXPECT_FALSE(vz::template_rewrite_key(path, "LOST_RETRY_MAX", "3", message));
  }
  EXPECT_NE(message.find("cannot write"), std::string::npos) << message;
  EXPECT_EQ(read_file(path), kTemplate);
  EXPECT_EQ(read_file(path + ".bak_before_modemtimings"), "old backup\r\n");
  // The half-written temporary file must not stay beside the template either.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp_modemtimings"));
}

TEST(router_timings_template, the_include_line_of_the_defaults_file) {
  testsupport::temp_folder dir;
  const std::string path = dir.path() + "/default_modem.ini";
  struct include_case {
    const char* text;
    bool included;
  };
  // Letter case and blanks at the line's ends or after "=" do not matter, unlike in the template's
  // key lines; a blank before "=" or a leading ";" still rules the line out.
  const include_case cases[] = {
      {"INCLUDE=template_default_modem.ini\r\nINCLUDE=template_default_modem_router_timings.ini\r\n", true},
      {"  include=  Template_Default_Modem_Router_Timings.INI  \n", true},
      {"INCLUDE =template_default_modem_router_timings.ini\n", false},
      {"INCLUDE=template_default_modem.ini\n; INCLUDE=template_default_modem_router_timings.ini\n", false},
  };
  for (const include_case& c : cases) {
    write(path, c.text);
    EXPECT_EQ(vz::defaults_file_includes_template(path), c.included) << c.text;
  }
  // A defaults file that does not exist counts as one without the include line.
  EXPECT_FALSE(vz::defaults_file_includes_template(dir.path() + "/missing.ini"));
}

TEST(router_timings_template, keys_and_their_options) {
  EXPECT_EQ(vz::router_timing_index("lost_retry_max"), 2);
  EXPECT_EQ(vz::router_timing_index("LOST_RETRY_MAX"), -1) << "command keys are compared in lower case";
  // Each option, the first included, is preceded by CR LF and six blanks, so the result starts
  // with a line break and ends without one.
  EXPECT_EQ(vz::options_as_lines("a|b|c"), "\r\n      a\r\n      b\r\n      c");
  EXPECT_EQ(vz::router_timing_keys(5).max, 1);
}

}  // namespace
