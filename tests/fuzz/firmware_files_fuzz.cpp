// Arbitrary firmware files loaded as the operator picks them: the file's name chooses the
// loader (Intel HEX, a .gz package sent byte for byte, any other file behind its name
// header). Whatever the name and the bytes: a load either takes the whole file, behind
// the header its name gives, as the one filled range, or refuses it with a reason and
// leaves no byte of it in the image.
//
// Input: byte 0 the name's length (modulo 40), the name (a '/' or NUL becomes '_'; every
// name starts "f_"), then the file's bytes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "firmware/fw_image.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t name_length = std::min<size_t>(data[0] % 40, size - 1);
  std::string name = "f_";
  for (size_t i = 0; i < name_length; ++i) {
    const char c = char(data[1 + i]);
    name += (c == '/' || c == '\0') ? '_' : c;
  }
  const uint8_t* content = data + 1 + name_length;
  const size_t content_size = size - 1 - name_length;
  const std::string path = fuzzsupport::scratch_folder() + name;
  fuzzsupport::write_file(path, content, content_size);

  // Kept from input to input: each load must clear what the one before left (4 MiB of image
  // each, which sets the pace here).
  static vz::fw_image image;
  const vz::fw_write_mode mode = vz::fw_write_mode_for_file(path);
  const vz::fw_load_result result = vz::fw_load_file(image, path, mode);
  std::remove(path.c_str());
  check(result.ok == result.refusal.empty());
  if (mode == vz::fw_mode_hex) return 0;  // the HEX records have their own target

  const uint8_t* main = image.main_image().data();
  const size_t offset = mode == vz::fw_mode_named_file ? vz::kFwNameHeaderSize : 0;
  if (result.ok) {
    check(image.range(1) == vz::fw_range{0, int32_t(offset + content_size)});
    check(content_size == 0 || std::memcmp(main + offset, content, content_size) == 0);
    if (offset) {
      std::array<uint8_t, vz::kFwNameHeaderSize> header{};
      check(vz::fw_name_header(path, header) && std::memcmp(main, header.data(), header.size()) == 0);
    }
  } else {
    check(image.range(1).empty());
    for (size_t i = 0; i < offset + content_size; ++i) check(main[i] == 0xFF);
  }
  return 0;
}
