// Texts an operator types or a file name carries, read by the parameter rows and the
// identity helpers: geographic coordinates, CPU-id texts, versions in image file names
// and the numbers of replay commands. Whatever the text, a reader answers "no" or a value
// in its range; a geographic text it takes formats back to a text it takes again with
// the same value (below the axis limit).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "devices/params/specialised_rows.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/radio_change_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const vz::geo_axis& axis : {vz::kLatitude, vz::kLongitude}) {
    if (const auto value = vz::parse_geo_text(axis, text)) {
      const std::string shown = vz::geo_text(axis, *value);
      if (std::llabs(int64_t(*value)) <= int64_t(axis.limit_degrees) * 10000000) {
        const auto again = vz::parse_geo_text(axis, shown);
        if (!again || *again != *value) std::abort();
      }
    }
  }
  if (vz::is_cpu_id_text(text) && text.size() != 6 && text.size() != 24) std::abort();
  if (const auto v = vz::version_from_file_name(text)) {
    if (v->major > 9 || v->minor > 99 || v->build > 255) std::abort();
  }
  const size_t half = size / 2;
  const std::string replay =
      vz::replay_command_text(61, text.substr(0, half), text.substr(half)) +
      vz::replay_command_text(60, text, {});
  if (replay.empty()) std::abort();
  return 0;
}
