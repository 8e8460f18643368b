// A folder of the run's own in the temporary folder for the targets that read files: made
// on first use, removed with everything in it when the run ends (a fuzzing run's time or
// run count reached, the seeds test done), so that no run leaves files behind. And the
// writer of those files and of seed files.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzzsupport {

// The folder's path, ending in '/'. In the memory file system where there is one: the
// program's writers flush each file to its disk, and on a disk that flush, not the reader,
// would set the pace of a run.
inline const std::string& scratch_folder() {
  // Never destroyed: the removal at exit still needs it.
  static const std::string* path = [] {
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                      : std::filesystem::temp_directory_path();
    std::string pattern = (base / "vz_fuzz_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    auto* p = new std::string(pattern + "/");
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(scratch_folder(), ec);
    });
    return p;
  }();
  return *path;
}

// Writes the bytes as the whole file (a scratch file, or a seed); a file that cannot be
// written ends the run.
inline void write_file(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}

inline void write_file(const std::string& path, const std::string& text) {
  write_file(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The seed mode of the targets that make their own seeds: with VZ_FUZZ_WRITE_SEEDS=FOLDER
// set, write(FOLDER) writes them and the run ends there.
template <class F>
void write_seeds_when_asked(F&& write) {
  if (const char* folder = std::getenv("VZ_FUZZ_WRITE_SEEDS")) {
    write(folder);
    std::exit(0);
  }
}

}  // namespace fuzzsupport
