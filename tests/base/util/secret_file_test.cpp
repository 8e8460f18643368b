// A secret file is taken only while no one but its owner can read or change it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "base/util/secret_file.h"
#include "support/temp_folder.h"

namespace {

TEST(secret_file, only_a_file_its_owner_alone_may_read_is_taken) {
  testsupport::temp_folder folder;
  const std::string path = folder.path() + "/mqtt_password";
  {
    std::ofstream out(path);
    out << "s3cr3t pass\r\nsecond line\n";
  }
  struct mode_case {
    mode_t mode;
    const char* value;
    bool refused;
  };
  for (const mode_case c : {mode_case{0600, "s3cr3t pass", false}, {0400, "s3cr3t pass", false},
                            {0640, "", true}, {0604, "", true}, {0620, "", true}}) {
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    const vz::secret_read r = vz::read_secret_file(path);
    EXPECT_EQ(r.value, c.value) << std::oct << c.mode;
    EXPECT_EQ(!r.problem.empty(), c.refused) << std::oct << c.mode;
    EXPECT_EQ(r.problem.find("s3cr3t"), std::string::npos);
  }
  // Absent: nothing, and nothing to complain of; a folder is refused.
  const vz::secret_read absent = vz::read_secret_file(folder.path() + "/none");
  EXPECT_TRUE(absent.value.empty() && absent.problem.empty());
  EXPECT_FALSE(vz::read_secret_file(folder.path()).problem.empty());
}

}  // namespace
