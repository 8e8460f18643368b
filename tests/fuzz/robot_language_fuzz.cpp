// Any text given to the robot language compiler, as the robot window gives it: the first
// byte says how many of the lines are the declarations file's, the rest is the text. The
// compiler ends in a success or one reported error, never in a crash, a hang or a stack
// overflow; a success leaves a stream whose length field and CRC are right.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "robots/language/korlang_program.h"
#include "wire/crc16.h"

namespace {

struct last_message final : vz::korlang_messages_link {
  void post_message(const std::string& text, double, uint32_t colour) override {
    this->text = text;
    this->colour = colour;
    ++count;
  }
  std::string text;
  uint32_t colour = 0;
  int count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static vz::tkorlang_program compiler;  // reused, as the program's one compiler is
  last_message messages;
  compiler.set_messages(&messages);
  const std::vector<std::string> lines =
      vz::split_text_lines(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  const auto declarations = static_cast<int32_t>(data[0] % 8 < lines.size() ? data[0] % 8 : lines.size());
  const bool ok = compiler.compile(lines, vz::kRobotFunctionDeclarationsFile, declarations);
  if (messages.count == 0) std::abort();  // every outcome is told
  if (ok) {
    if (messages.text != "Parsing message: Program compiled successfully") std::abort();
    const auto& r = compiler.records();
    if (r.size() < 18) std::abort();
    const uint32_t length = r[0] | r[1] << 8 | r[2] << 16 | static_cast<uint32_t>(r[3]) << 24;
    if (length != r.size()) std::abort();
    const uint16_t crc = tessaro::crc16(r.data(), r.size() - 2);
    if (r[r.size() - 2] != (crc & 0xFF) || r[r.size() - 1] != crc >> 8) std::abort();
  } else if (messages.colour != vz::kKorlangErrorColour) {
    std::abort();
  }
  return 0;
}
