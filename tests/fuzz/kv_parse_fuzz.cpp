// The two kv_ decoders of bytes a caller captured: a radio packet behind its length
// byte, and a stream-log entry of any length and kind. Neither may read past what the
// caller holds, whatever the bytes say.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tessaro.h"
#include "tessaro/core/library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (tessaro::library_init(), true);
  (void)ready;
  if (size == 0) return 0;

  // Exactly the bytes a caller holds: the length byte, then that many bytes.
  const size_t n = data[0] < size - 1 ? data[0] : size - 1;
  std::vector<uint8_t> radio(1 + n);
  radio[0] = uint8_t(n);
  std::memcpy(radio.data() + 1, data + 1, n);
  kv_radio_packet result;
  kv_parse_radio_packet(radio.data(), &result);

  // A heap copy of one entry, so that a read past it is caught.
  auto* entry = new kv_stream_entry;
  std::memset(entry, 0, sizeof(*entry));
  std::memcpy(entry, data, size < sizeof(*entry) ? size : sizeof(*entry));
  entry->kind = 41;
  const void* record = nullptr;
  kv_parse_stream_record(entry, &record);
  delete entry;
  return 0;
}
