// Feeds arbitrary bytes to the decoders of payloads and position data: the user payload
// fetch, the position pack in each form, the stream log and the radio packet
// classifier. Each gets a block of exactly the input's length, so a read behind it is
// caught; the decoded lengths must stay within the input and the records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tessaro.h"
#include "tessaro/requests/map_requests.h"
#include "tessaro/requests/payload_decoders.h"
#include "tessaro/requests/user_payload.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  const size_t n = size - 1;
  auto input = std::make_unique<uint8_t[]>(n ? n : 1);
  if (n) std::memcpy(input.get(), data + 1, n);
  const tessaro::byte_view view(input.get(), n);

  switch (selector % 4) {
    case 0: {
      user_payload_fetch r{};
      tessaro::decode_user_payload(view, &r);
      // The data lies inside the payload, between its count byte and its stamp.
      const size_t length = tessaro::user_payload_length(view);
      require(r.length <= (length > 6 ? length - 6 : 0));
      tessaro::user_payload_ring().push(input.get(), uint8_t(n > 255 ? 255 : n));
      uint8_t slot[tessaro::tuser_payload_buffer::kSlotBytes];
      require(tessaro::user_payload_ring().latest(slot, 0));
      require(slot[128] <= 128);
      break;
    }
    case 1: {
      devices_coordinates_pack r{};
      tessaro::decode_coordinates_pack(view, tessaro::pack_form_for(uint8_t(selector >> 2)), &r);
      break;
    }
    case 2: {
      stream_log r{};
      tessaro::decode_stream_log(view, &r);
      for (const auto& e : r.entries) require(e.length <= 128 - 8 - 7);
      break;
    }
    case 3: {
      const uint8_t length = uint8_t(n > 255 ? 255 : n);
      const uint8_t kind = tessaro::radio_packet_decode(input.get(), length);
      require(kind <= 3);
      break;
    }
  }
  return 0;
}
