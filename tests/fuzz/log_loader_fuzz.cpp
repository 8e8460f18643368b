// The log player's reading of a CSV position log: each line of arbitrary text through the
// per-line reader (stamps, quoted columns, lines without the user column, more than 256
// columns, huge lines), then the whole text as a file through the quiet load with the
// upload list, and the timeline sort. Nothing may read outside a column or a record, and
// every kept sample must carry a time and an address it could have read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "live/playback/log_player.h"

namespace {

class fuzz_player final : public vz::tlog_roviks {
 public:
  void play_ended() override {}
  bool sample_filter(const vz::tlog_item&, uint32_t& flags) override {
    flags = 0;
    return false;
  }
};

std::string& log_path() {
  static std::string p;
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "vz_log_loader_fuzz";
  std::filesystem::create_directories(home);
  setenv("VODUDODUZ_HOME", home.c_str(), 1);
  log_path() = (home / "fuzz.csv").string();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz_player p;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    p.read_log_line(text.substr(at, end - at));
    at = end + 1;
  }
  for (const vz::tlog_item& s : p.samples().items())
    if (s.valid != 1 || s.generated != 0 || s.sequence == 0) std::abort();

  {
    std::ofstream out(log_path(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
  }
  if (p.load_log_for_search(log_path(), vz::kLoadSilent | vz::kLoadBuildUploadList)) {
    p.build_timeline();
    const vz::tlog_array& t = p.timeline();
    for (int32_t i = 1; i < t.count(); ++i)
      if (t[i - 1].time > t[i].time) std::abort();
  }
  return 0;
}
