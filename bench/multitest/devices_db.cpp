/*
 * Stores one line of bench results per device, keyed by the text of its id row, and brings that
 * line back on request. The variant chosen in for_variant fixes kept_rows, and that list sets the
 * column titles, the order of the pairs written and the order in which they are read, so the three
 * stay in step. After a load the stored factory and band are compared with the bench settings, and
 * a difference leads through ask_copy_ to copy_choice. Problems told by the book are held until
 * the next accepted load ends.
 */
#include "bench/multitest/devices_db.h"

#include <algorithm>

#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/strings/string_ids.h"
#include "base/strings/string_table.h"
#include "bench/multitest/devices_bench.h"
#include "bench/results/robots_db.h"
#include "bench/run_folder.h"
#include "devices/records/device_record.h"

namespace vz {

namespace {

// Titles follow kept_rows, so the title at k belongs to the stored pair at k. They are taken with
// the omni flag off, which keeps the headings the same whatever the bench's omni option is.
tresults_book::layout layout_of(const tdevices_tests_options& o) {
  tresults_book::layout l;
  l.base = o.base;
  for (int32_t row : o.kept_rows) l.titles.emplace_back(tdevices_bench::row_title(row, false));
  l.contrast_font = true;
  return l;
}

std::string band_text(int32_t index) { return index == 0 ? "433 MHz" : "915 MHz"; }

}  // namespace

tdevices_tests_options tdevices_tests_options::for_variant(int32_t variant) {
  tdevices_tests_options o;
  o.variant = variant;
  switch (variant) {
    case 1:
      o.base = "kv_modem32_db";
      o.kept_rows = {0, 1, 2, 3, 4, 5, 12};
      break;
    case 2:
      o.base = "kv_lumetor_db";
      for (int32_t r = 0; r < kBenchRows; ++r)
        if (r != 13 && r != 14 && r != 15 && r != 18) o.kept_rows.push_back(r);
      break;
    // An unknown number is also set back to 0, so accepts takes its default branch too and turns
    // no type code away.
    default:
      o.variant = 0;
      o.base = "kv_devices_db";
      for (int32_t r = 0; r < kBenchRows; ++r) o.kept_rows.push_back(r);
      break;
  }
  return o;
}

bool tdevices_tests_options::accepts(uint32_t type_code) const {
  switch (variant) {
    case 1: return type_code == 48;
    case 2: return type_code == 42 || type_code == 43 || type_code == 56 || type_code == 57;
    default: return true;
  }
}

// layout_of reads the member options_, since the parameter has been moved from by then; this needs
// options_ declared before book_. The book's callback holds this, so the object must stay at one
// address.
texcel_devices_db::texcel_devices_db(tdevices_tests_options options, ask_copy_fn ask_copy,
                                     std::function<std::string()> tests_folder,
                                     std::function<std::string()> run_folder,
                                     std::function<void(const std::string&)> tell)
    : options_(std::move(options)),
      ask_copy_(std::move(ask_copy)),
      tell_(std::move(tell)),
      book_(layout_of(options_), {std::move(tests_folder), std::move(run_folder),
                                  [this](const std::string& text) {
                                    told_ = true;
                                    last_problem_ = text;
                                    if (tell_) tell_(text);
                                  },
                                  {}}) {}

void texcel_devices_db::open() { book_.open(); }

void texcel_devices_db::close() { book_.close(); }

void texcel_devices_db::tests_folder_changed() {
  seed_tests_workbook(options_.base, book_.folder());
  book_.open();
}

bool texcel_devices_db::accepted(const tdevices_bench& bench) const {
  return bench.device && options_.accepts(bench.device->type_code);
}

void texcel_devices_db::write_row(const tdevices_bench& bench) {
  // Comes before the device check, so the run folder hears of results even when the variant stores
  // none for this device.
  tests_run_folder_state().results_written();
  if (!accepted(bench)) return;
  std::vector<stored_pair> pairs;
  for (int32_t row : options_.kept_rows) {
    const bench_row_value& r = bench.rows[size_t(row)];
    pairs.push_back({r.text, r.colour, true});
  }
  book_.write_row(bench.rows[row_id].text, pairs);
}

bool texcel_devices_db::load_row(const std::string& cpu_text, tdevices_bench& bench) {
  if (!accepted(bench)) return false;
  bench.notify(ml_string(s_dmt_searching_excel), kBenchGreen);
  const stored_row stored = book_.read_row(cpu_text);
  if (stored.found) {
    // A stored frequency comes back for the lumetors, whose frequency row is not applicable.
    const bool frequency_read = stored.from_twin ? bench.kind == 10 || bench.kind == 11 : true;
    for (size_t k = 0; k < options_.kept_rows.size() && k < stored.pairs.size(); ++k) {
      const int32_t row = options_.kept_rows[k];
      bench_row_value& r = bench.rows[size_t(row)];
      const stored_pair& p = stored.pairs[k];
      if (r.state == kRowNotApplicable) {
        // Frequency is the one row that takes a stored value while not applicable. A value from
        // the twin must also pass loads() and belong to kind 10 or 11.
        if (row != row_frequency || !frequency_read || !p.present) continue;
        if (stored.from_twin && !p.loads()) continue;
        // The row stays not applicable; its cell shows what was measured.
        r.text = p.text;
        r.colour = p.colour;
        continue;
      }
      if (!p.loads()) continue;
      r.text = p.text;
      r.colour = p.colour;
      r.state = p.colour == kBenchGreen ? kRowPassed : kRowNotPassed;
    }
    bench.check_frequency_row();
    if (!stored.bad_colour) {
      if (const int32_t bits = compare_factory_band(bench); bits != 0 && ask_copy_) {
        // The rows show the bench's settings again before the answer comes.
        tdevices_bench* b = &bench;
        // Both stored texts are captured by value because the rows may have changed when the
        // answer arrives. The bench is held by pointer and must still exist then.
        ask_copy_(bits, [this, b, factory = bench.rows[row_factory].text, band = bench.rows[row_band].text](
                            int32_t option) { copy_choice(option, *b, factory, band); });
      }
    }
  }
  // A problem told since the last load (opening the workbook, saving it) is what the
  // notice shows when the load ends.
  if (told_) bench.notify(last_problem_, kBenchRed);
  else bench.notify({}, 0);
  told_ = false;
  return stored.found;
}

int32_t texcel_devices_db::compare_factory_band(const tdevices_bench& bench) {
  int32_t bits = 0;
  // With factory and band both different the result is 3, with the band alone 1.
  if (bench.rows[row_factory].text != bench.options.factory) bits |= 2;
  if (bench.rows[row_band].text != band_text(bench.options.band_index)) bits |= 1;
  return bits;
}

void texcel_devices_db::copy_choice(int32_t option, tdevices_bench& bench, const std::string& stored_factory,
                                    const std::string& stored_band) {
  if (option == kCopyToProgram) {
    // The first character decides: "915 MHz" gives 1, while "433 MHz" or an empty text gives 0.
    const int32_t band = !stored_band.empty() && stored_band[0] == '9' ? 1 : 0;
    const std::string factory = stored_factory;
    bench.options.factory = factory;
    gparams().test_factory = factory;
    write_settings_file();
    // As the band combo's change does: the band and factory stored, rows 3 and 5 shown
    // from them and the row written.
    bench.band_changed(band);
    bench.settings_changed();
    return;
  }
  if (option != kCopyToWorkbook && option != kCopyToAllRows) return;
  bench.set_row(row_factory, bench.options.factory, bench.options.factory.empty() ? kBenchRed : kBenchGreen);
  bench.set_row(row_band, band_text(bench.options.band_index), kBenchGreen);
  write_row(bench);
  // Rows 3 and 5 are passed as 4 and 6. One pair of numbers serves the three variants because each
  // kept list begins with rows 0 to 5 in order.
  if (option == kCopyToAllRows)
    book_.write_column_to_all({{row_factory + 1, bench.options.factory}, {row_band + 1, band_text(bench.options.band_index)}});
}

}  // namespace vz
