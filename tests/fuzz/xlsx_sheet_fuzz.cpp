// Feeds arbitrary bytes as a workbook file: broken zip packages, broken or hostile XML,
// sheets that name rows and columns far outside a sheet. Whatever the input the reader
// returns; what it took holds only cells inside the sheet's limits; a refused file leaves
// the sheet empty with a reason.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench/results/xlsx_sheet.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  vz::tworkbook_sheet s;
  std::string error;
  const bool ok = s.load_bytes(bytes, error);
  if (!ok) {
    check(!error.empty());
    check(s.row_count() == 0);
    return 0;
  }
  check(s.row_count() >= 0 && s.row_count() <= vz::tworkbook_sheet::kMaxRow);
  (void)s.text(1, 2);
  (void)s.fill_colour(2, 1);
  return 0;
}
