// The beacon and modem bench's test-results workbook and CSV twin: which of the bench's
// rows are stored, under which file name and for which devices (by the build profile's
// bench variant), and how a device's stored row comes back into the bench, with the check
// of the stored factory and band against the bench's settings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/multitest/devices_bench_links.h"
#include "bench/results/results_book.h"

namespace vz {

class tdevices_bench;

// What the bench variant (0 general, 1 modem HW v3.2 factory test, 2 lumetor factory
// test) stores: the file's base name, the rows kept (stored position k is the k-th kept
// row) and the devices taken.
struct tdevices_tests_options {
  std::string base;
  std::vector<int32_t> kept_rows;
  int32_t variant = 0;

  static tdevices_tests_options for_variant(int32_t variant);
  bool accepts(uint32_t type_code) const;
};

// The copy dialog's answers: 0 stored values into the bench settings, 1 the settings into
// the device's stored row, 2 the same and the settings into every stored row.
constexpr int32_t kCopyToProgram = 0, kCopyToWorkbook = 1, kCopyToAllRows = 2;

class texcel_devices_db final : public devices_bench_results {
 public:
  // Shows the copy dialog with the difference bits (2 factory, 1 band); the answer comes
  // later through the callback, or never when the operator closes the dialog.
  using ask_copy_fn = std::function<void(int32_t bits, std::function<void(int32_t option)> answer)>;

  // tell: the bench's notice for a workbook that could not be read or saved.
  texcel_devices_db(tdevices_tests_options options, ask_copy_fn ask_copy,
                    std::function<std::string()> tests_folder, std::function<std::string()> run_folder,
                    std::function<void(const std::string&)> tell);

  // devices_bench_results
  void open() override;
  void close() override;
  bool load_row(const std::string& cpu_text, tdevices_bench& bench) override;
  void write_row(const tdevices_bench& bench) override;
  void tests_folder_changed() override;

  // Bit value 2: row 3 differs from the bench's factory; 1: row 5 from its band text.
  static int32_t compare_factory_band(const tdevices_bench& bench);
  // The dialog's answer; stored_factory and stored_band are the unit's stored rows 3 and 5
  // as the load found them.
  void copy_choice(int32_t option, tdevices_bench& bench, const std::string& stored_factory,
                   const std::string& stored_band);

  tresults_book& book() { return book_; }
  const tdevices_tests_options& options() const { return options_; }

 private:
  bool accepted(const tdevices_bench& bench) const;

  tdevices_tests_options options_;
  ask_copy_fn ask_copy_;
  std::function<void(const std::string&)> tell_;
  bool told_ = false;  // a problem was told since the last load ended
  std::string last_problem_;
  tresults_book book_;
};

}  // namespace vz
