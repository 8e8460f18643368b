// A temporary folder removed with everything in it when the test ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class temp_folder {
 public:
  temp_folder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vz_test_XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~temp_folder() {
    // Kept on request, to read what a failed run left behind (logs, written files).
    if (const char* keep = std::getenv("VZ_KEEP_TEST_FOLDERS"); keep && *keep) {
      std::fprintf(stderr, "test folder kept: %s\n", path_.c_str());
      return;
    }
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Reads a whole file; empty when missing.
inline std::string read_file(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

// The lines of a file written with CR LF line ends.
inline std::vector<std::string> read_crlf_lines(const std::string& path) {
  const std::string all = read_file(path);
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find("\r\n", pos);
    if (end == std::string::npos) end = all.size();
    out.push_back(all.substr(pos, end - pos));
    pos = end + 2;
  }
  return out;
}

}  // namespace testsupport
