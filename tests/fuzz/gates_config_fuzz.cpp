// Feeds arbitrary text to the gates configuration reader. Whatever the file holds, the
// packed image must describe exactly what it carries (each count matching the items that
// follow it), and the upload parts must put the image back together byte for byte.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "base/gates/gates_config.h"
#include "base/util/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  vz::tgates_config g;
  g.read_text(in);
  g.pack();
  const auto& p = g.packed;
  if (p.empty()) std::abort();
  size_t at = 1, items = 0;
  for (unsigned s = 0; s < p[0]; ++s) {
    if (at + 4 > p.size()) std::abort();
    const size_t n = p[at + 1];
    at += 4 + 4 * n;
    items += n;
  }
  if (at != p.size()) std::abort();
  if ((g.stamp >> 16) != items || (g.stamp & 0xFFFF) != vz::crc16_modbus_at(p.data(), 0, int(p.size()))) std::abort();

  vz::tfilet_write_list list;
  if (!g.prepare_upload(~g.stamp, list, 0.0)) std::abort();
  std::string joined;
  for (const auto& part : list.parts) {
    if (part[6] > vz::kGatesChunkMax || vz::get_u16_at(part.data(), 4) != list.parts.size()) std::abort();
    joined.append(reinterpret_cast<const char*>(part.data()) + 12, part[6]);
  }
  if (joined != std::string(p.begin(), p.end())) std::abort();
  return 0;
}
