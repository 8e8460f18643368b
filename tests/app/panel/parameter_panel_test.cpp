// The parameter panel offscreen: a small tree (a group of an integer 0..100, a decimal
// 0..100 with one decimal, a read-only integer and a text row) of the shown device in
// the grid, edited with the mouse and the keyboard as the operator would.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "app/panel/parameter_panel.h"
#include "app/widgets/proxy_buttons.h"
#include "base/settings/global_params.h"
#include "base/util/message_dlg.h"
#include "base/util/switches.h"
#include "devices/params/number_rows.h"
#include "devices/params/text_rows.h"
#include "support/qt_app.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

class parameter_panel : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    testsupport::ensure_string_table();
    saved_gate_ = dialogs_enabled_source();
    saved_box_ = message_box_hook();
    dialogs_enabled_source() = [] { return true; };
    message_box_hook() = [this](const std::string& text, int, int) {
      messages.push_back(text);
      return res_ok;
    };
    form = std::make_unique<Tvodudoduz_symb_form>();
    form->stop_timers();
    list = std::make_unique<testsupport::fake_list>(&form->presenter());
    device = std::make_unique<testsupport::fake_device>(1, list.get());
    list->zero = list->selected = device.get();
    device->root = std::make_unique<tvodudoduz_parameters_group>(list.get(), device.get(), s_nil);
    device->root->expanded = true;
    group = device->root->add_child(new tvodudoduz_parameters_group(list.get(), device.get(), s_nil));
    group->expanded = true;
    number = group->add_child(new tvodudoduz_parameter_int(list.get(), device.get(), s_nil, 0, s_rp_num, 0, 100, 5));
    decimal = group->add_child(
        new tvodudoduz_parameter_float(list.get(), device.get(), s_nil, 0, s_rp_num, 0, 100, 1.5, 1));
    fixed = group->add_child(
        new tvodudoduz_parameter_int(list.get(), device.get(), s_nil, prf_read_only, s_rp_num, 0, 9, 3));
    text = group->add_child(new tvodudoduz_parameter_text(list.get(), device.get(), s_nil, 0));
    form->presenter().bind_devices_list(list.get());
    form->presenter().relayout();
    form->resize(Tvodudoduz_symb_form::kPanelWidth, 466);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void TearDown() override {
    form.reset();
    dialogs_enabled_source() = saved_gate_;
    message_box_hook() = saved_box_;
  }

  QWidget* cells() const { return form->grid()->viewport(); }
  QPoint cell_centre(int column, int row) const {
    return form->grid()->visualRect(form->grid()->model()->index(row, column)).center();
  }
  // The refreshes after which clicks count.
  void settle() {
    for (int i = 0; i < tsymb_vodudoduz_processor::kRefreshesBeforeClicks; ++i) form->on_refresh();
  }
  void click(int column, int row) {
    const QPoint at = cell_centre(column, row);
    QTest::mouseMove(cells(), at);
    QTest::mouseClick(cells(), Qt::LeftButton, {}, at);
  }
  // Types into the value cell of a row and presses Enter.
  void enter(const tvodudoduz_parameter& row, const QString& typed) {
    click(1, row.grid_row);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    auto* box = qobject_cast<QLineEdit*>(editor);
    ASSERT_NE(box, nullptr);
    box->clear();
    QTest::keyClicks(box, typed);
    QTest::keyClick(box, Qt::Key_Return);
  }
  QColor pixel_of(int column, int row) {
    const QImage shot = cells()->grab().toImage();
    const QRect r = form->grid()->visualRect(form->grid()->model()->index(row, column));
    // The caption's right end may carry the CPU id's copy button: its left edge is sampled.
    return shot.pixelColor(column == 0 ? r.left() + 1 : r.right() - 3, r.top() + 2);
  }
  bool any_editor_open() const {
    return form->int_editor()->isVisible() || form->float_editor()->isVisible() ||
           form->text_editor()->isVisible() || form->combo_editor()->isVisible();
  }

  std::unique_ptr<Tvodudoduz_symb_form> form;
  std::unique_ptr<testsupport::fake_list> list;
  std::unique_ptr<testsupport::fake_device> device;
  tvodudoduz_parameters_group* group = nullptr;
  tvodudoduz_parameter_int* number = nullptr;
  tvodudoduz_parameter_float* decimal = nullptr;
  tvodudoduz_parameter_int* fixed = nullptr;
  tvodudoduz_parameter_text* text = nullptr;
  std::vector<std::string> messages;

 private:
  std::function<bool()> saved_gate_;
  message_box_fn saved_box_;
};

// The tree fills two columns; the value cells read two spaces and the value.
TEST_F(parameter_panel, the_tree_fills_the_grid_and_groups_open_and_close) {
  QAbstractItemModel* m = form->grid()->model();
  ASSERT_EQ(m->rowCount(), 5);
  EXPECT_EQ(m->columnCount(), 2);
  EXPECT_EQ(m->index(1, 1).data().toString(), "  5");
  EXPECT_EQ(m->index(2, 1).data().toString(), "  1.5");
  EXPECT_TRUE(m->index(1, 0).data().toString().contains("(0..100)"));
  settle();
  click(0, 0);
  EXPECT_EQ(m->rowCount(), 1);
  click(1, 0);
  EXPECT_EQ(m->rowCount(), 5);
}

// What the operator types into a number cell, and what the row and the messages show. An
// entry outside the range, a minus included, is explained and leaves the row as it was.
TEST_F(parameter_panel, number_entries_are_checked_against_the_row) {
  struct entry_case {
    const char* name;
    tvodudoduz_parameter* row;
    QString typed;
    std::string shown;  // the row's value text afterwards
    const char* message;  // part of the one message expected, or nothing
  };
  const entry_case cases[] = {
      {"above the range", number, "250", "5", "0 to 100"},
      {"above the range, decimal", decimal, "150", "1.5", "0.0 to 100.0"},
      {"below the range", decimal, "-3", "1.5", "0.0 to 100.0"},
      {"below the range, integer", number, "-7", "5", "0 to 100"},
      {"decimal comma", decimal, "12,5", "12.5", nullptr},
      {"in range", number, "42", "42", nullptr},
      {"no number (keys filtered)", number, "abc", "42", "Here must be integer number"},
      {"no number", decimal, "1,2.5", "12.5", "Here must be fractional number"},
  };
  settle();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    enter(*c.row, c.typed);
    EXPECT_EQ(c.row->value_text(), c.shown);
    if (c.message) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
    } else {
      EXPECT_TRUE(messages.empty());
    }
    form->presenter().cancel_editing();
  }
  // The text row takes what was typed, Enter closes its editor.
  enter(*text, "north gate");
  EXPECT_EQ(text->value_text(), "north gate");
  EXPECT_FALSE(form->text_editor()->isVisible());
}

// Keys typed after an entry (a minus, a digit, a cut) go nowhere near the closed editor:
// kept in a hidden box, they came back as an entry refused at the next click on the grid.
TEST_F(parameter_panel, keys_typed_after_an_entry_reach_no_hidden_editor) {
  struct entry_case {
    const char* name;
    tvodudoduz_parameter* row;
    QString typed;
    std::string shown;
    tvodudoduz_parameter* next;  // the row entered next
  };
  const entry_case cases[] = {
      {"integer", number, "42", "42", decimal},
      {"decimal", decimal, "12.5", "12.5", number},
  };
  settle();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    enter(*c.row, c.typed);
    ASSERT_FALSE(any_editor_open());
    for (const auto& [key, mods] : {std::pair{Qt::Key_Minus, Qt::NoModifier}, {Qt::Key_7, Qt::NoModifier},
                                    {Qt::Key_Delete, Qt::ShiftModifier}}) {
      QWidget* focus = QApplication::focusWidget();
      EXPECT_TRUE(!focus || focus->isVisible()) << focus->metaObject()->className() << " has the focus, hidden";
      QTest::keyClick(focus ? focus : form.get(), key, mods);
    }
    // The next entry, in another row: its click hands nothing stray over.
    enter(*c.next, "60");
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(c.row->value_text(), c.shown);
    EXPECT_EQ(c.next->value_text(), c.next == decimal ? "60.0" : "60");
    EXPECT_FALSE(any_editor_open());
  }
}

// A cell reached by the keyboard while the pointer rests over another row opens nothing;
// under the pointer it opens; read-only rows never do.
TEST_F(parameter_panel, keyboard_entry_opens_an_editor_only_under_the_pointer) {
  QTest::mouseMove(cells(), cell_centre(1, 3));
  form->grid()->setFocus();
  form->grid()->setCurrentIndex(form->grid()->model()->index(1, 1));
  EXPECT_FALSE(any_editor_open());
  form->grid()->setCurrentIndex(form->grid()->model()->index(3, 1));
  EXPECT_FALSE(any_editor_open());  // under the pointer, but read-only
  QTest::mouseMove(cells(), cell_centre(1, 2));
  form->grid()->setCurrentIndex(form->grid()->model()->index(2, 1));
  EXPECT_TRUE(form->float_editor()->isVisible());
  EXPECT_EQ(form->float_editor()->geometry(), form->grid()->visualRect(form->grid()->model()->index(2, 1)));
}

// A click in the first two seconds or below the last row changes nothing.
TEST_F(parameter_panel, early_clicks_and_clicks_below_the_rows_change_nothing) {
  click(0, 0);
  form->on_refresh();
  click(0, 0);
  EXPECT_TRUE(group->expanded);
  form->on_refresh();
  const QPoint below = cell_centre(0, 4) + QPoint(0, 3 * form->grid()->verticalHeader()->defaultSectionSize());
  ASSERT_EQ(form->grid()->rowAt(below.y()), -1);
  QTest::mouseClick(cells(), Qt::LeftButton, {}, below);
  EXPECT_TRUE(group->expanded);
  EXPECT_EQ(form->grid()->model()->rowCount(), 5);
  click(0, 0);
  EXPECT_FALSE(group->expanded);
}

// Ten steps 50 ms apart in the open editor are written once, a second after the last, on
// the device list's 100 ms beats beside the panel's ticks.
TEST_F(parameter_panel, quick_edits_commit_once_a_second_after_the_last) {
  settle();
  click(1, number->grid_row);
  ASSERT_TRUE(form->int_editor()->hasFocus());
  int commit_ms = -1;
  int last_ms = 0;
  for (int ms = 0; ms <= 2500; ms += 50) {
    if (ms % 100 == 0) {
      form->on_tick();
      list->commit_beat();
      if (list->commits > 0 && commit_ms < 0) commit_ms = ms;
    }
    if (ms < 500) {
      QTest::keyClick(form->int_editor(), Qt::Key_Up);
      last_ms = ms;
    }
  }
  EXPECT_EQ(number->value(), 15);
  EXPECT_EQ(form->int_editor()->text(), "15");
  EXPECT_EQ(list->commits, 1);
  EXPECT_GE(commit_ms - last_ms, 950);
  EXPECT_LE(commit_ms - last_ms, 1000);
}

// While writes wait "Write changes" blinks and its frame shows; Cancel reverts.
TEST_F(parameter_panel, write_changes_blinks_while_writes_wait_and_cancel_reverts) {
  settle();
  enter(*number, "77");
  enter(*decimal, "9.5");
  form->presenter().cancel_editing();
  device->notify_write_state();
  ASSERT_TRUE(form->write_modified_button()->isEnabled());
  EXPECT_TRUE(form->write_modified_button()->font().bold());
  EXPECT_TRUE(form->write_changes_shape()->isVisibleTo(form.get()));
  QString seen;
  for (int i = 0; i < 8; ++i) {
    form->on_tick();
    const auto face = proxy_button_face(form->write_modified_button());
    ASSERT_TRUE(face.has_value());
    seen += face->text.trimmed().isEmpty() ? "_" : "W";
  }
  EXPECT_EQ(seen.count('_'), 2);
  EXPECT_FALSE(seen.contains("__"));

  form->cancel_button()->click();
  EXPECT_EQ(number->value(), 5);
  EXPECT_DOUBLE_EQ(decimal->value(), 1.5);
  EXPECT_FALSE(form->write_modified_button()->isEnabled());
  EXPECT_FALSE(form->cancel_button()->isEnabled());
  EXPECT_EQ(form->write_modified_button()->text(), "Write changes");
  EXPECT_FALSE(form->write_changes_shape()->isVisibleTo(form.get()));
  EXPECT_EQ(form->grid()->model()->index(1, 1).data().toString(), "  5");
}

// With nothing waiting to be written the refreshes leave the Write changes button alone: no
// new caption, hint or paint each second; once writes wait, the button follows at once.
TEST_F(parameter_panel, refreshes_with_nothing_waiting_do_not_redraw_write_changes) {
  settle();
  QApplication::processEvents();
  struct event_counter : QObject {
    int touched = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      touched += e->type() == QEvent::Paint || e->type() == QEvent::ToolTipChange;
      return false;
    }
  } counter;
  form->write_modified_button()->installEventFilter(&counter);
  for (int i = 0; i < 5; ++i) {
    form->on_refresh();
    form->on_tick();
    QApplication::processEvents();
  }
  EXPECT_EQ(counter.touched, 0);
  enter(*number, "77");
  device->notify_write_state();
  QApplication::processEvents();
  EXPECT_TRUE(form->write_modified_button()->isEnabled());
  EXPECT_GT(counter.touched, 0);
}

// The one delegate paints each value cell in its row's colours.
TEST_F(parameter_panel, value_cells_are_painted_in_their_rows_colours) {
  settle();
  struct colour_case {
    const char* name;
    std::function<void()> arrange;
    int row;
    QColor background;
  };
  const colour_case cases[] = {
      {"editable", [] {}, 1, QColor(0xFF, 0xFF, 0xFF)},
      {"read-only", [] {}, 3, QColor(0xF0, 0xF0, 0xF0)},
      {"hovered", [&] { QTest::mouseMove(cells(), cell_centre(1, 1)); }, 1, QColor(0xE0, 0xFF, 0xA0)},
      {"modified", [&] { enter(*number, "60"); form->presenter().cancel_editing(); }, 1, QColor(0xE0, 0xE0, 0x00)},
      {"queued", [&] {
         enter(*number, "61");
         form->presenter().cancel_editing();
         form->on_refresh();  // the write buttons follow the rows
         form->write_modified_button()->click();
       },
       1, QColor(0x35, 0xA5, 0x89)},
      {"never answered", [&] { device->silent = true; }, 2, QColor(0xE0, 0xE0, 0xE0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    QTest::mouseMove(cells(), c.name == std::string("hovered") ? cell_centre(1, 1) : cell_centre(0, 4));
    EXPECT_EQ(pixel_of(1, c.row), c.background);
    form->presenter().cancel_changes();
  }
  // Never answered: "No data" in grey, groups excepted; group captions shade blue.
  EXPECT_EQ(form->presenter().value_cell_look(2).text, "No data");
  EXPECT_EQ(form->presenter().value_cell_look(2).font, 0x808080u);
  EXPECT_EQ(pixel_of(0, 0), QColor(160, 160, 240));
}

// Docked along the right of the main window, or floating with its caption; closing it is
// never refused.
TEST(parameter_panel_dock, docks_right_floats_and_closes) {
  testsupport::qt_app();
  testsupport::ensure_string_table();
  QMainWindow host;
  host.resize(1000, 700);
  auto* form = new Tvodudoduz_symb_form(&host);
  form->stop_timers();
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  EXPECT_EQ(host.dockWidgetArea(form), Qt::RightDockWidgetArea);
  EXPECT_TRUE(form->docked());
  form->dock(false);
  EXPECT_TRUE(form->isFloating());
  EXPECT_EQ(form->windowTitle(), "Symbolic vodudoduz");
  form->dock(true);
  EXPECT_FALSE(form->isFloating());
  EXPECT_TRUE(form->close());
}

// Docked at the main window's default size, the panel has its own width and the value column
// its own; a width the operator gives it is kept in the settings and comes back with the
// next panel.
TEST(parameter_panel_dock, docks_at_its_width_and_keeps_the_operators) {
  testsupport::qt_app();
  testsupport::ensure_string_table();
  const global_params saved = gparams();
  gparams().param_panel_width = -1;  // no width kept yet
  for (const int given : {0, 520}) {
    SCOPED_TRACE(given);
    QMainWindow host;
    host.resize(1000, 700);
    host.setCentralWidget(new QWidget(&host));
    auto* form = new Tvodudoduz_symb_form(&host);
    form->stop_timers();
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QApplication::processEvents();
    const int wanted = given == 0 ? Tvodudoduz_symb_form::kPanelWidth : given;
    EXPECT_NEAR(form->width(), wanted, 8);
    EXPECT_GE(form->grid()->columnWidth(1), Tvodudoduz_symb_form::kValueWidth);
    if (given == 0) {
      // The operator drags the panel wider: the settings keep it.
      host.resizeDocks({form}, {520}, Qt::Horizontal);
      QApplication::processEvents();
      EXPECT_NEAR(gparams().param_panel_width, 520, 8);
    }
  }
  gparams() = saved;
}

// Ctrl (the key or the panel's Ctrl button) turns the all-devices buttons bold at 10
// points; Ctrl with time sync while the modem keeps its own clock only explains that,
// the Ctrl button staying down; closing the panel hides it through the panel switch.
TEST_F(parameter_panel, ctrl_time_sync_and_close) {
  form->ctrl_changed(true);
  int found = 0;
  for (QToolButton* b : form->findChildren<QToolButton*>()) {
    if (b->text() != "Reset") continue;
    ++found;
    EXPECT_TRUE(b->font().bold());
    EXPECT_EQ(b->font().pointSize(), 10);
    form->ctrl_changed(false);
    EXPECT_FALSE(b->font().bold());
    EXPECT_EQ(b->font().pointSize(), 8);
  }
  EXPECT_EQ(found, 1);
  const bool saved_sync = gparams().modem_time_sync_pc;
  gparams().modem_time_sync_pc = false;
  form->ctrl_emulate_button()->setChecked(true);
  messages.clear();
  form->presenter().time_sync();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Time sync is OFF: Settings -> \"Sync the modem time with the PC\"", 0), 0u);
  EXPECT_TRUE(form->ctrl_emulate_button()->isChecked());
  gparams().modem_time_sync_pc = saved_sync;
  form->presenter().reset_device();  // Ctrl emulation is released after a device action
  EXPECT_FALSE(form->ctrl_emulate_button()->isChecked());

  set_parameter_panel_visible(true);
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(parameter_panel_visible());
}
