// The device bar drawn offscreen: each button in its state's colours, the selection
// frame, the red frames of a device whose settings disagree with the others, and the
// modem in its slot. VZ_BAR_PICTURE=<file.png> keeps the grab as a picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QToolButton>
#include <QWheelEvent>

#include "app/widgets/device_bar_widget.h"
#include "app/widgets/page_switch.h"
#include "base/strings/string_table.h"
#include "devices/links/device_links.h"
#include "devices/params/number_rows.h"
#include "support/qt_app.h"

using namespace vz;

namespace {

struct rgb {
  int r, g, b;
};

rgb at(const QImage& img, int x, int y) {
  const QColor c = img.pixelColor(x, y);
  return {c.red(), c.green(), c.blue()};
}

// Some pixel of the rectangle differs from the face (or, with equal, has this colour).
bool text_drawn(const QImage& img, const QRect& r, const QColor& colour, bool equal = false) {
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if ((img.pixelColor(x, y) == colour) == equal) return true;
  return false;
}

// A point of the face that neither the right-aligned text, the use box on the left nor
// the red frames cover.
QPoint face_point(const QRect& r) { return QPoint(r.right() - 3, r.top() + 9); }

}  // namespace

class device_bar_picture : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    reset_device_links();
    if (string_entry_count() == 0) build_string_table();
    // The desktop's button face, as the shell installs it.
    set_system_colour_source([](uint32_t) { return color_t(0xF0F0F0); });
  }
  void TearDown() override { set_system_colour_source(nullptr); }
  trobot_vodudoduz_parameters* device(int a, uint8_t type, bool active = true) {
    trobot_vodudoduz_parameters* d = list.device(a);
    d->type_code = type;
    d->firmware_major = 8;
    d->firmware_minor = 47;
    d->active = active;
    d->set_init_confirmed(true);
    d->mark_identification_read();
    d->button->enabled = active;
    if (d->use_checkbox) d->use_checkbox->checked = a % 2 == 1;
    return d;
  }
  QRect on_screen(const trobot_vodudoduz_parameters* d) const {
    const tbar_button& b = *d->button;
    return QRect(b.left + device_bar_widget::kSlotWidth, b.top, b.width, b.height);
  }

  trobots_list list;
};

TEST_F(device_bar_picture, buttons_show_their_states_colours_and_marks) {
  trobot_vodudoduz_parameters* d0 = device(0, 48);  // a plain modem in the slot
  d0->retranslator_mode = true;
  trobot_vodudoduz_parameters* beacon = device(1, 30);
  trobot_vodudoduz_parameters* rovik = device(2, 31);
  trobot_vodudoduz_parameters* odd = device(3, 30);
  odd->consistency_mark = 2;  // its settings disagree with the others: red marker
  trobot_vodudoduz_parameters* gone = list.device(4);
  gone->set_active(false);
  device(5, 30)->sleeping = true;
  for (int a = 6; a <= 9; ++a) device(a, a % 2 ? 30 : 31);

  device_bar_widget bar(list);
  bar.resize(device_bar_widget::kSlotWidth + 7 * 73, 60);
  list.set_selected_device(rovik);
  list.refresh_all_buttons();
  QImage img = bar.grab().toImage();
  img = bar.grab().toImage();  // the first paint may only resize buttons

  if (const char* file = std::getenv("VZ_BAR_PICTURE")) img.save(file);

  // The modem in the slot: its tint is green-blue, its text drawn.
  const QRect slot_rect(4, 7, 66, 18);
  const rgb slot = at(img, face_point(slot_rect).x(), face_point(slot_rect).y());
  EXPECT_GT(slot.g, slot.r);
  EXPECT_TRUE(text_drawn(img, slot_rect, img.pixelColor(face_point(slot_rect))));

  // A beacon's light green tint (red low byte, blue high byte: not swapped).
  const QRect b = on_screen(beacon);
  const rgb face = at(img, face_point(b).x(), face_point(b).y());
  EXPECT_GT(face.g, face.r);
  EXPECT_GT(face.g, face.b);
  EXPECT_TRUE(text_drawn(img, b, img.pixelColor(face_point(b))));

  // The selected mobile beacon: a light cyan face inside the orange selection frame.
  const QRect s = on_screen(rovik);
  const rgb selected = at(img, face_point(s).x(), face_point(s).y());
  EXPECT_GT(selected.b, selected.r);
  EXPECT_GT(selected.g, selected.r);
  const rgb frame = at(img, s.left() - 2, s.top() - 2);
  EXPECT_EQ(frame.r, 0xFF);
  EXPECT_EQ(frame.g, 0x80);
  EXPECT_EQ(frame.b, 0x00);
  EXPECT_EQ(at(img, s.right() + 2, s.top() + 5).r, 0xFF);

  // The device that disagrees: two red frames inset by 1 and 2 pixels.
  const QRect o = on_screen(odd);
  for (int inset : {1, 2}) {
    const rgb red = at(img, o.right() - inset, o.top() + 8);
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);
    EXPECT_EQ(red.b, 0);
  }
  EXPECT_TRUE(text_drawn(img, o, QColor(0xC0, 0, 0), true));  // in dark red

  // An inactive device: the plain button face, no tint.
  const QRect g = on_screen(gone);
  const rgb grey = at(img, face_point(g).x(), face_point(g).y());
  EXPECT_EQ(grey.r, grey.g);
  EXPECT_EQ(grey.g, grey.b);
}

TEST_F(device_bar_picture, a_click_on_a_cell_selects_its_device_and_the_bar_redraws) {
  device(0, 48);
  trobot_vodudoduz_parameters* beacon = device(2, 30);
  device_bar_widget bar(list);
  bar.resize(device_bar_widget::kSlotWidth + 4 * 73, 60);
  const QRect r = on_screen(beacon);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(r.center()), QPointF(r.center()), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&bar, &press);
  EXPECT_EQ(list.explicit_selection(), beacon);
  EXPECT_TRUE(beacon->button->down);
}

// The robot bar: a column of robot buttons; a click selects the robot.
TEST_F(device_bar_picture, the_robot_bar_shows_its_robots_in_a_column_and_a_click_selects_one) {
  device(0, 48);
  device(2, 31);
  list.robot_seen(2, nullptr);  // robot 2 carries mobile beacon 2
  trobot_vodudoduz_parameters_robot* r = list.robot(2);
  ASSERT_TRUE(r->active);
  robot_bar_widget bar(list);
  bar.resize(80, 52 + 8 + 4 * 20);
  QImage img = bar.grab().toImage();
  img = bar.grab().toImage();
  const QRect b(r->button->left, r->button->top, r->button->width, r->button->height);
  EXPECT_EQ(b.left(), 6);
  EXPECT_EQ(b.top(), 8 + 20);
  EXPECT_TRUE(text_drawn(img, b, img.pixelColor(face_point(b))));
  EXPECT_FALSE(list.robot(5)->button->visible);  // below the panel's last row

  QMouseEvent press(QEvent::MouseButtonPress, QPointF(b.center()), QPointF(b.center()), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&bar, &press);
  EXPECT_EQ(list.selected_device(), r);
  EXPECT_TRUE(list.selected_is_robot());
}

namespace {

void turn_wheel(QWidget& w, int angle) {
  QWheelEvent e(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&w, &e);
}

}  // namespace

// The device bar's page switch sits right of the last column and, like the wheel, scrolls a
// row at a time: up or a turn away from the user back, down or a turn towards forward; the
// bar never scrolls before its first row.
TEST_F(device_bar_picture, the_page_switch_and_the_wheel_scroll_the_device_bar_a_row_at_a_time) {
  device(0, 48);
  for (int a = 1; a <= 9; ++a) device(a, 30);  // three columns: 1-3, 4-6, 7-9, ...
  device_bar_widget bar(list);
  bar.resize(device_bar_widget::kSlotWidth + 4 * 73 + 10, 60);  // four columns but for the switch
  bar.show();
  ASSERT_EQ(bar.pager()->objectName(), "butons_page");
  EXPECT_GE(bar.pager()->x(), device_bar_widget::kSlotWidth + 3 * 73);
  EXPECT_LE(bar.pager()->geometry().right(), bar.width());
  EXPECT_EQ(list.device(4)->button->top, list.device(1)->button->top + 25);  // three columns
  EXPECT_FALSE(list.device(7)->button->visible);  // row 2

  struct step {
    const char* what;
    int arrow;  // -1 up, +1 down, 0: the wheel
    int angle;
    int offset;
  };
  const step steps[] = {
      {"up at the top", -1, 0, 0}, {"down", 1, 0, 1},   {"wheel towards the user", 0, -120, 2},
      {"wheel away", 0, 120, 1},   {"no turn", 0, 0, 1},
  };
  for (const step& s : steps) {
    if (s.arrow < 0) bar.pager()->up()->click();
    else if (s.arrow > 0) bar.pager()->down()->click();
    else turn_wheel(bar, s.angle);
    EXPECT_EQ(list.device_bar_offset, s.offset) << s.what;
  }
  EXPECT_TRUE(list.device(7)->button->visible);  // rows 1 and 2 show
  EXPECT_FALSE(list.device(1)->button->visible);
  bar.pager()->up()->click();
  EXPECT_TRUE(list.device(1)->button->visible);
}

// The robot bar's page switch follows the last robot shown; it and the wheel scroll a row.
TEST_F(device_bar_picture, the_robot_bars_page_switch_follows_its_last_robot_and_scrolls_a_row) {
  device(0, 48);
  robot_bar_widget bar(list);
  bar.resize(80, 52 + 8 + 4 * 20);
  bar.show();
  ASSERT_EQ(bar.pager()->objectName(), "butons_page3");
  EXPECT_EQ(bar.pager()->y(), list.robot_panel.page_control_top);
  EXPECT_GT(list.robot_panel.page_control_top, 0);
  bar.pager()->down()->click();
  EXPECT_EQ(list.robot_bar_offset, 1);
  turn_wheel(bar, -120);
  EXPECT_EQ(list.robot_bar_offset, 2);
  turn_wheel(bar, 120);
  bar.pager()->up()->click();
  bar.pager()->up()->click();
  EXPECT_EQ(list.robot_bar_offset, 0);
  EXPECT_EQ(bar.pager()->y(), list.robot_panel.page_control_top);
}
