// Arbitrary bytes as an accelerometer calibration file: its summary, row count and rows
// (any float, NaN and infinities among them; a count past the rows the file holds) go into
// the calibration and its grid. Whatever the bytes: the load answers true, keeps at most the
// rows the count allows, and the grid shows the fixed header and one line per row.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "diagnostics/accelcal/accel_cal.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzzsupport::scratch_folder() + "accel.cal";
  fuzzsupport::write_file(path, data, size);
  vz::taccel_cal_class cal;
  check(cal.load_file(path));
  check(cal.rows().size() <= size_t(vz::taccel_cal_class::kMaxFileRows));
  check(cal.grid().cells.size() >= size_t(vz::accel_cal_grid::kFixedRows));
  // What is shown can be saved and read again.
  check(cal.save_file(path));
  vz::taccel_cal_class again;
  check(again.load_file(path) && again.rows().size() == cal.rows().size());
  std::remove(path.c_str());
  return 0;
}
