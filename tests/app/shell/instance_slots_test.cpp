/*
 * Starts further copies of the program as forked child processes and checks which numbered slot
 * each takes and whether they notice one another. Parent and child talk over two pipes: the child
 * first sends its slot as one byte, then sends one answer byte for each request byte. The fixture
 * sets XDG_RUNTIME_DIR before a test forks, so the children inherit the same runtime folder as the
 * test process, which also takes slots itself.
 */
#include "app/shell/instance_slots.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/temp_folder.h"

namespace {

// Another copy of the program, as far as slots go: a child process that takes a slot,
// tells which, and then answers "does another copy run?" on request until it is killed.
class other_copy {
 public:
  other_copy() {
    if (pipe(to_child_) != 0 || pipe(from_child_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(to_child_[1]);
      close(from_child_[0]);
      const char slot = char(vz::take_instance_slot());
      if (write(from_child_[1], &slot, 1) != 1) _exit(1);
      char request;
      while (read(to_child_[0], &request, 1) == 1) {
        const char answer = vz::another_instance_running() ? 1 : 0;
        if (write(from_child_[1], &answer, 1) != 1) _exit(1);
      }
      _exit(0);
    }
    close(to_child_[0]);
    close(from_child_[1]);
    char s = -2;
    if (read(from_child_[0], &s, 1) == 1) slot = s;
  }
  ~other_copy() {
    crash();
    close(to_child_[1]);
    close(from_child_[0]);
  }
  bool sees_another() {
    char request = 1, answer = 0;
    if (write(to_child_[1], &request, 1) != 1 || read(from_child_[0], &answer, 1) != 1) return false;
    return answer == 1;
  }
  // SIGKILL cannot be caught, so the child gets no chance to give its slot back. waitpid returns
  // once the process is gone, and pid_ = -1 turns the destructor's second call into a no-op.
  void crash() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Stays -2 when a pipe, the fork or the first read fails, so a test's check for slot 0, 1 or 2
  // then fails.
  int slot = -2;

 private:
  int to_child_[2] = {-1, -1};
  int from_child_[2] = {-1, -1};
  pid_t pid_ = -1;
};

class instance_slots : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1); }
  testsupport::temp_folder runtime;  // private (0700) like a real runtime folder
};

}  // namespace

TEST(instance_slot_names, numbered_after_the_first) {
  EXPECT_EQ(vz::instance_slot_name(0), "Korvane Vodudoduz");
  EXPECT_EQ(vz::instance_slot_name(1), "Korvane Vodudoduz1");
  EXPECT_EQ(vz::instance_slot_name(10), "Korvane Vodudoduz10");
}

TEST_F(instance_slots, a_second_copy_takes_the_next_slot_and_both_see_each_other) {
  EXPECT_EQ(vz::user_runtime_folder(), runtime.path() + "/");
  other_copy first;
  ASSERT_EQ(first.slot, 0);
  EXPECT_FALSE(first.sees_another());

  EXPECT_EQ(vz::take_instance_slot(), 1);
  EXPECT_EQ(vz::instance_mutex_name(), "Korvane Vodudoduz1");
  EXPECT_TRUE(vz::another_instance_running());
  EXPECT_TRUE(first.sees_another());
}

TEST_F(instance_slots, a_crashed_copy_frees_its_slot) {
  // Each constructor waits for its child's slot byte before the next child is forked, which makes
  // the order 0, 1, 2 certain.
  other_copy a, b, c;
  ASSERT_EQ(a.slot, 0);
  ASSERT_EQ(b.slot, 1);
  ASSERT_EQ(c.slot, 2);
  b.crash();
  EXPECT_EQ(vz::take_instance_slot(), 1);  // the gap between two running copies
  a.crash();
  c.crash();
  EXPECT_FALSE(vz::another_instance_running());
  EXPECT_FALSE(vz::other_instance_found());
}

TEST_F(instance_slots, a_runtime_folder_others_can_enter_is_not_used) {
  ASSERT_EQ(chmod(runtime.path().c_str(), 0755), 0);
  const std::string folder = vz::user_runtime_folder();
  EXPECT_NE(folder, runtime.path() + "/");
  EXPECT_FALSE(folder.empty());  // the private per-user folder instead
}
