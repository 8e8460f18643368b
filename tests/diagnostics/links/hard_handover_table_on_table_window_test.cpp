// The hard handover table window the handover window fills, shows and closes.
#include "diagnostics/links/hard_handover_table_on_table_window.h"

#include <gtest/gtest.h>

#include <QTableWidget>
#include <QWidget>

#include <string>

#include "support/qt_app.h"

using namespace vz;

namespace {

// The table is handed functions, not the pointers themselves, so it can be built before the window
// exists: null here stands for no window yet.
QWidget* g_table_window = nullptr;
QTableWidget* g_grid = nullptr;
QWidget* table_window() { return g_table_window; }
QTableWidget* table_grid() { return g_grid; }

}  // namespace

TEST(hard_handover_table_on_table_window, the_table_window_is_filled_shown_raised_and_closed_once_it_exists) {
  testsupport::qt_app();
  hard_handover_table_on_table_window table(&table_window, &table_grid);
  handover_row row{};
  row[0] = "12:00:01";
  table.set_header();  // no window yet: nothing happens
  table.set_rows({row});
  table.set_shown(true);

  QWidget window;
  // The window owns the grid as its Qt child and deletes it with itself, so the test must not.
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
  // The window is a local about to be destroyed, so the accessors must stop returning it and its
  // grid.
  g_table_window = nullptr;
  g_grid = nullptr;
}
