// The payload monitor window off screen: its memo follows the monitor, Pause stops the
// intake, Clear empties the shown history, and it is placed beside the main window.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include "base/strings/string_table.h"
#include "robots/payload/payload_area.h"
#include "robots/payload/window/user_payload_form.h"
#include "support/qt_app.h"

using namespace vz;

namespace {

void arrive(uint8_t sender, std::vector<uint8_t> record) {
  std::vector<uint8_t> area(kPayloadAreaCapacity, 0);
  area[0] = sender;
  area[1] = uint8_t(record.size());
  std::copy(record.begin(), record.end(), area.begin() + 2);
  handle_user_payload_area(area.data(), kPayloadAreaCapacity, int32_t(record.size() + 2));
}

}  // namespace

TEST(user_payload_form, shows_the_address_history_and_its_buttons_drive_the_monitor) {
  testsupport::qt_app();
  if (string_entry_count() == 0) build_string_table();
  user_payload_monitor& m = payload_monitor();
  m = {};
  arrive(6, {0x01, 0x32, 0xFE});  // before the window opens
  m.show_address(6);
  QWidget main;
  main.move(100, 50);
  Tuser_payload_form form(m);
  form.open_window(&main);
  EXPECT_TRUE(m.visible);
  EXPECT_EQ(form.pos(), main.frameGeometry().topLeft() + QPoint(8, 119));
  EXPECT_EQ(form.windowTitle(), "User payload data: N6");
  EXPECT_EQ(form.data_memo->toPlainText(), "01 32 FE \n");
  EXPECT_EQ(form.pause_button->text(), "Pause");

  form.pause_button->click();
  arrive(6, {0x02, 0x32});
  EXPECT_EQ(m.history(6)->size(), 4u);  // nothing taken in while Pause is down
  form.pause_button->click();
  arrive(6, {0x02, 0x32});
  EXPECT_EQ(m.history(6)->size(), 7u);
  // A sender without a device record shows at the next refresh, not at once.
  EXPECT_EQ(m.memo, "01 32 FE \n");
  form.open_window(&main);
  EXPECT_EQ(form.data_memo->toPlainText(), "01 32 FE \n02 32 \n");

  form.clear_button->click();
  EXPECT_EQ(form.data_memo->toPlainText(), "");
  EXPECT_TRUE(m.history(6)->empty());
  form.close_button->click();
  EXPECT_FALSE(m.visible);
  m = {};
}
