#include "app/widgets/proxy_buttons.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <memory>
#include <vector>

#include "base/messages/messages_list.h"
#include "app/widgets/messages_panel.h"
#include "base/settings/global_params.h"
#include "app/widgets/press_feedback.h"
#include "support/fake_clock.h"
#include "support/qt_app.h"

namespace {

class proxy_buttons : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    vz::set_global_params_defaults();
    owner = std::make_unique<QWidget>();
  }
  // Parent of the widgets the tests create with new; Qt deletes them together with it, so no test
  // deletes its own.
  std::unique_ptr<QWidget> owner;
  QWidget& bar() { return *owner; }
};

// Sends a full click. The release carries NoButton as the buttons still held, as Qt reports it
// once the last button is up.
void press(QWidget& w, Qt::MouseButton button) {
  const QPointF at(3, 3);
  QMouseEvent down(QEvent::MouseButtonPress, at, w.mapToGlobal(at), button, button, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &down);
  QMouseEvent up(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &up);
}

}  // namespace

TEST_F(proxy_buttons, a_combo_proxy_steps_through_the_items_as_the_operator_would) {
  auto* combo = new QComboBox(&bar());
  combo->addItems({"off", "slow", "fast"});
  combo->setCurrentIndex(0);
  std::vector<int> changes;
  // Qt emits activated for a user's choice and not for setCurrentIndex(), so the list fills only
  // if the proxy reports its step as an operator's choice.
  QObject::connect(combo, &QComboBox::activated, [&](int i) { changes.push_back(i); });
  QToolButton* proxy = vz::add_proxy_button(combo, 2, 1, "ignored for combos", "Speed");
  ASSERT_NE(proxy, nullptr);
  EXPECT_TRUE(combo->isHidden());
  EXPECT_EQ(proxy->geometry(), QRect(153, 32, vz::kProxyWidth, vz::kProxyHeight));
  EXPECT_EQ(proxy->toolTip(), "Speed");
  // Four clicks from item 0 give 1, 2, then round past the end to 0, then 1.
  for (int i = 0; i < 4; ++i) vz::proxy_button_click(proxy);
  EXPECT_EQ(changes, (std::vector<int>{1, 2, 0, 1}));
  EXPECT_EQ(vz::proxy_button_face(proxy)->text, "slow");

  // From no selection the first item; an empty or disabled combo is left alone.
  combo->setCurrentIndex(-1);
  // With no selection the index is -1, and one step on from there is the first item.
  vz::proxy_button_click(proxy);
  EXPECT_EQ(combo->currentIndex(), 0);
  combo->setEnabled(false);
  vz::proxy_button_click(proxy);
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_EQ(vz::proxy_button_face(proxy)->text_colour, QColor(0x80, 0x80, 0x80));
}

TEST_F(proxy_buttons, a_disabled_button_draws_grey_and_takes_no_click) {
  auto* button = new QPushButton("Write", &bar());
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  QToolButton* proxy = vz::add_proxy_button(button, 0, 0, "", "");
  vz::proxy_button_click(proxy);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(vz::proxy_button_face(proxy)->text, "Write");
  button->setEnabled(false);
  vz::proxy_button_click(proxy);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(vz::proxy_button_face(proxy)->enabled);
  EXPECT_EQ(vz::proxy_button_face(proxy)->text_colour, QColor(0x80, 0x80, 0x80));
  // Without a button there is no face to describe, so the result is an empty optional.
  EXPECT_FALSE(vz::proxy_button_face(nullptr).has_value());
}

TEST_F(proxy_buttons, caption_colour_follows_the_face) {
  struct face_case {
    QColor face;
    QColor text;
  };
  // The caption turns black on light faces and white on dark ones. The two greys enclose the
  // switch: level 120 still takes white, level 200 takes black.
  const face_case cases[] = {
      {QColor(0, 0, 128), Qt::white},      // navy
      {QColor(255, 255, 160), Qt::black},  // light yellow
      {QColor(120, 120, 120), Qt::white},  // luminance 120
      {QColor(200, 200, 200), Qt::black},
  };
  for (const auto& c : cases) {
    auto* tool = new QToolButton(&bar());
    QPalette p = tool->palette();
    p.setColor(QPalette::Button, c.face);
    tool->setPalette(p);
    ASSERT_EQ(vz::add_proxy_button(tool, 0, 0, "M1", ""), tool);  // its own proxy
    const auto face = vz::proxy_button_face(tool);
    EXPECT_EQ(face->face, c.face);
    EXPECT_EQ(face->text_colour, QColor(c.text)) << c.face.name().toStdString();
  }
}

TEST_F(proxy_buttons, press_feedback_shows_the_press_and_posts_the_caption) {
  testsupport::fake_clock clock;
  vz::tmessages_list list("");
  vz::messages_panel box;
  // The map window's messages list and its box.
  struct map_messages : vz::press_feedback_target {
    vz::tmessages_list* shown_list;
    vz::message_list_box* shown_box;
    map_messages(vz::tmessages_list* l, vz::message_list_box* b) : shown_list(l), shown_box(b) {}
    vz::tmessages_list* list() override { return shown_list; }
    vz::message_list_box* box() override { return shown_box; }
  } map_window(&list, &box);
  auto& links = vz::press_feedback_links();
  // The link is a raw pointer to map_window, a local object, so the former target must be back
  // before this function ends.
  vz::press_feedback_target* const saved = links;
  links = &map_window;

  auto* write = new QToolButton(&bar());
  write->setText("&Write");
  int own_presses = 0;
  struct counter : QObject {
    int& n;
    explicit counter(int& c) : n(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress) ++n;
      return false;
    }
  } own(own_presses);
  // Qt runs the filter installed last first. Being installed before the hook, this counter would
  // miss a press that a later filter swallowed, so its count shows that the press still gets
  // through.
  write->installEventFilter(&own);  // stands for the button's own mouse-down
  vz::press_feedback_hook(&bar());

  press(*write, Qt::RightButton);
  EXPECT_FALSE(vz::press_feedback_shown(write));
  EXPECT_EQ(own_presses, 1);
  EXPECT_EQ(box.line_count(), 0);

  press(*write, Qt::LeftButton);
  EXPECT_TRUE(vz::press_feedback_shown(write));
  EXPECT_EQ(own_presses, 2);
  ASSERT_EQ(box.line_count(), 1);
  // The mnemonic mark is dropped from the caption: "&Write" is posted as "Write".
  EXPECT_EQ(box.line(0).toStdString(), "Write - pressed");

  // The two steps enclose a duration of 0.7 seconds: at 0.69 the press still shows, at 0.71 the
  // tick ends it.
  clock.advance(0.69);
  vz::press_feedback_tick();
  EXPECT_TRUE(vz::press_feedback_shown(write));
  clock.advance(0.02);
  vz::press_feedback_tick();
  EXPECT_FALSE(vz::press_feedback_shown(write));
  links = saved;
}

TEST_F(proxy_buttons, press_feedback_off_leaves_the_buttons_alone) {
  testsupport::fake_clock clock;
  // Set before the hook is installed; the next test's SetUp puts the defaults back.
  vz::gparams().press_feedback = false;
  auto* b = new QToolButton(&bar());
  vz::press_feedback_hook(&bar());
  press(*b, Qt::LeftButton);
  EXPECT_FALSE(vz::press_feedback_shown(b));
}
