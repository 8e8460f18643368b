// The journeys' main: the program's windows and services are made once per process, so each
// journey runs in a process of its own. ctest starts one process per journey; run by hand
// with several journeys selected, this main starts itself once per journey and sums up.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool glob_match(const char* pattern, const char* text) {
  if (*pattern == '\0') return *text == '\0';
  if (*pattern == '*') return glob_match(pattern + 1, text) || (*text && glob_match(pattern, text + 1));
  if (*text && (*pattern == '?' || *pattern == *text)) return glob_match(pattern + 1, text + 1);
  return false;
}

bool any_match(const std::string& patterns, const std::string& name) {
  size_t from = 0;
  while (from <= patterns.size()) {
    size_t end = patterns.find(':', from);
    if (end == std::string::npos) end = patterns.size();
    if (end > from && glob_match(patterns.substr(from, end - from).c_str(), name.c_str())) return true;
    from = end + 1;
  }
  return false;
}

// gtest's filter: positive patterns, then after '-' the negative ones.
bool selected(const std::string& filter, const std::string& name) {
  const size_t dash = filter.find('-');
  const std::string pos = dash == std::string::npos ? filter : filter.substr(0, dash);
  const std::string neg = dash == std::string::npos ? "" : filter.substr(dash + 1);
  return any_match(pos.empty() ? "*" : pos, name) && !any_match(neg, name);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (std::getenv("VZ_JOURNEY_CHILD") || ::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  std::vector<std::string> chosen;
  const std::string filter = ::testing::GTEST_FLAG(filter);
  const auto* unit = ::testing::UnitTest::GetInstance();
  for (int i = 0; i < unit->total_test_suite_count(); ++i) {
    const auto* suite = unit->GetTestSuite(i);
    for (int j = 0; j < suite->total_test_count(); ++j) {
      const std::string name = std::string(suite->name()) + "." + suite->GetTestInfo(j)->name();
      if (selected(filter, name)) chosen.push_back(name);
    }
  }
  if (chosen.size() <= 1) return RUN_ALL_TESTS();
  setenv("VZ_JOURNEY_CHILD", "1", 1);
  int failed = 0;
  for (const std::string& name : chosen) {
    const pid_t child = fork();
    if (child == 0) {
      const std::string flag = "--gtest_filter=" + name;
      execl("/proc/self/exe", argv[0], flag.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) ++failed;
    std::printf("journey %s: %s\n", name.c_str(), ok ? "passed" : "FAILED");
    std::fflush(stdout);
  }
  std::printf("%zu journeys, %d failed\n", chosen.size(), failed);
  return failed ? 1 : 0;
}
