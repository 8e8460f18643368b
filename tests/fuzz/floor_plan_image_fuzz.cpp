// Arbitrary bytes as a floor-plan picture file, under the name of each kind of picture the
// operator may pick (byte 0 picks the extension). The picture's size is read from its header
// and bounded before it is decoded: whatever the bytes, a picture is taken only within the
// bounds and in one of the two formats the layers draw, and a refusal says why and leaves
// nothing behind.
#include <QImage>
#include <cstdint>
#include <string>

#include "map/layers/floor_plan_layer.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kExtensions[] = {".png", ".bmp", ".jpg", ".gif", ".ppm", ".xpm", ".svg", ""};
  const std::string path = fuzzsupport::scratch_folder() + "plan" + kExtensions[data[0] % 8];
  fuzzsupport::write_file(path, data + 1, size - 1);
  QImage picture;
  std::string error;
  if (vz::decode_floor_plan_picture(path, picture, error)) {
    check(!picture.isNull() && picture.width() <= vz::kFloorPlanMaxSide && picture.height() <= vz::kFloorPlanMaxSide);
    check(int64_t(picture.width()) * picture.height() <= vz::kFloorPlanMaxPixels);
    check(picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32);
  } else {
    check(!error.empty() && picture.isNull());
  }
  return 0;
}
