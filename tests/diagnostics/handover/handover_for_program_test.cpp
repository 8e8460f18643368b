// The handover window's neighbours in the program: the submaps it names read from the
// system's map, and the hard handover table window it fills, shows and closes.
#include <gtest/gtest.h>

#include <QTableWidget>
#include <QWidget>

#include <memory>

#include "diagnostics/handover/window/handover_for_program.h"
#include "map/data/submap_model.h"
#include "support/qt_app.h"

using namespace vz;

namespace {

QWidget* g_table_window = nullptr;
QTableWidget* g_grid = nullptr;
QWidget* table_window() { return g_table_window; }
QTableWidget* table_grid() { return g_grid; }

}  // namespace

TEST(handover_for_program, a_submap_of_the_map_has_its_frequencies_text_and_another_number_has_none) {
  main_submaps().clear(true);
  handover_submaps_of_map submaps;
  EXPECT_EQ(submaps.frequencies_text(5), std::nullopt);
  main_submaps().add_submap(5, false);
  EXPECT_EQ(submaps.frequencies_text(5), std::optional<std::string>(""));  // no member with a frequency
  EXPECT_EQ(submaps.frequencies_text(6), std::nullopt);
  main_submaps().clear(true);
}

TEST(handover_for_program, the_table_window_is_filled_shown_raised_and_closed_once_it_exists) {
  testsupport::qt_app();
  hard_handover_table_window table(&table_window, &table_grid);
  handover_row row{};
  row[0] = "12:00:01";
  table.set_header();  // no window yet: nothing happens
  table.set_rows({row});
  table.set_shown(true);

  QWidget window;
  auto* grid = new QTableWidget(&window);
  g_table_window = &window;
  g_grid = grid;
  table.set_header();
  EXPECT_EQ(grid->columnCount(), kHandoverColumns);
  table.set_rows({row, row});
  EXPECT_EQ(grid->item(1, 0) ? grid->item(1, 0)->text().toStdString() : std::string(), "12:00:01");
  table.set_shown(true);
  EXPECT_TRUE(window.isVisible());
  table.set_shown(false);
  EXPECT_FALSE(window.isVisible());
  g_table_window = nullptr;
  g_grid = nullptr;
}
