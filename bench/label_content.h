// What an identity label carries: the text its QR code encodes (a unit's short CPU-id
// text) and the three text lines beside the code (model, band, serial number). The
// benches fill it; bench/labels/ draws and prints it.
#pragma once

#include <array>
#include <string>

namespace vz {

struct label_content {
  std::string qr_text;
  std::array<std::string, 3> lines;
};

}  // namespace vz
