// Own fixes of mobile beacons over arbitrary bytes: the decoder, the CSV text and the
// accounting read only the packet's own bytes, and the text stays one comma-separated line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "live/stream/fix_rate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy: a read past the packet is a read past the heap block.
  const std::vector<uint8_t> packet(data, data + size);
  const int n = int(std::min<size_t>(size, 4096));
  vz::own_fix fix;
  vz::own_fix_decode(packet.data(), n, fix);
  const std::string text = vz::own_fix_text(packet.data(), n);
  for (char c : text)
    if (c == '\r' || c == '\n') std::abort();
  vz::fix_rates().own_fix_account(packet.data(), n);
  return 0;
}
