// The test-results workbook as a bench uses it: a stage result written into a workbook of
// 5,000 units (the twin line found and rewritten, the workbook row found, written and the
// whole file saved), and the twin of 10,000 lines read and written back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/results/results_book.h"
#include "bench/results/results_csv.h"

namespace {

// Columns per unit; the sheet, the twin lines and the layout's titles all take their width from
// it, and unit_pairs needs at least 13 because it sets index 12.
constexpr int kColumns = 19;

// Six upper-case hex digits, zero-padded: 4000 gives "000FA0". The buffer leaves room for seven
// digits and the terminator.
std::string id_of(int i) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06X", i);
  return buf;
}

// The salt shifts the numbered texts, so two salts give different rows for the same id; columns 0,
// 1 and 12 are then overwritten and do not depend on it.
std::vector<vz::stored_pair> unit_pairs(const std::string& id, int salt) {
  std::vector<vz::stored_pair> p(kColumns);
  for (int k = 0; k < kColumns; ++k) p[size_t(k)] = {"value " + std::to_string(k + salt), vz::kResultGreen, true};
  p[0].text = "2026_12_15__1840";
  p[1].text = id;
  p[12].text = "-45 dBm: lab, 2nd floor";
  return p;
}

std::string twin_text(int lines) {
  vz::twin_file f;
  for (int i = 0; i < lines; ++i) {
    vz::twin_line l;
    // Each pair becomes two neighbouring fields, text then colour, so column k has its text at
    // field 2k and a line has 38 fields.
    for (const vz::stored_pair& p : unit_pairs(id_of(i), i)) {
      l.fields.push_back(p.text);
      l.fields.push_back(std::to_string(p.colour));
    }
    f.lines.push_back(std::move(l));
  }
  return vz::format_twin(f);
}

void BM_StageResultIntoWorkbookOf5000(benchmark::State& state) {
  // The process id keeps simultaneous runs apart; the closing slash matters because file names are
  // appended directly.
  const std::string folder = std::filesystem::temp_directory_path().string() + "/vz_results_bench_" +
                             std::to_string(::getpid()) + "/";
  std::filesystem::create_directories(folder);
  vz::tresults_book::layout layout{"kv_devices_db", std::vector<std::string>(kColumns, "Title"), true};
  {
    vz::tworkbook_sheet s;
    for (int k = 1; k <= kColumns; ++k) s.write_text(1, k, "Title", false);
    // Rows and columns count from 1 and row 1 holds the titles, so unit 4000 lands in row 4002.
    for (int i = 0; i < 5000; ++i) {
      const auto p = unit_pairs(id_of(i), i);
      for (int k = 0; k < kColumns; ++k) {
        s.write_text(i + 2, k + 1, p[size_t(k)].text, true);
        s.set_fill(i + 2, k + 1, p[size_t(k)].colour, true);
      }
    }
    std::string error;
    s.save(folder + "kv_devices_db.xlsx", error);
    FILE* f = std::fopen((folder + "kv_devices_db.csv").c_str(), "wb");
    const std::string twin = twin_text(5000);
    std::fwrite(twin.data(), 1, twin.size(), f);
    std::fclose(f);
  }
  vz::tresults_book book(layout, {[folder] { return folder; }, {}, {}, [] { return std::string("stamp"); }});
  book.open();
  int n = 0;
  // The id is among the seeded units, and the growing salt makes each write differ from the one
  // before.
  for (auto _ : state) book.write_row(id_of(4000), unit_pairs(id_of(4000), ++n));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StageResultIntoWorkbookOf5000)->Unit(benchmark::kMillisecond);

void BM_TwinReadAndRewrite10000(benchmark::State& state) {
  const std::string text = twin_text(10000);
  for (auto _ : state) {
    vz::twin_file f = vz::parse_twin(text);
    // Field 18 is the text of column 9; parsing afresh each time keeps the edit from carrying
    // over.
    f.lines[5000].fields[2 * 9] = "passed";
    benchmark::DoNotOptimize(vz::format_twin(f));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_TwinReadAndRewrite10000)->Unit(benchmark::kMillisecond);

}  // namespace
