#include "base/messages/messages_list.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "base/messages/message_slots.h"
#include "app/widgets/messages_panel.h"
#include "support/qt_app.h"

namespace {

constexpr double kSecond = 1.0 / 86400.0;
constexpr vz::tcolor kRed = 255, kBlue = 0xFF0000;

// A list box whose every character is 6 pixels wide.
class fake_box : public vz::message_list_box {
 public:
  int width = 600;
  QStringList lines;
  std::vector<vz::tcolor> colours;
  int selected = -1;

  int client_width() const override { return width; }
  int text_width(const QString& t) const override { return int(t.size()) * 6; }
  QString selected_line() const override { return selected >= 0 ? lines[selected] : QString(); }
  void clear_lines() override {
    lines.clear();
    colours.clear();
    selected = -1;
  }
  void add_line(const QString& t, vz::tcolor c) override {
    lines << t;
    colours.push_back(c);
  }
  int line_count() const override { return int(lines.size()); }
  QString line(int i) const override { return lines[i]; }
  void select_line(int i) override { selected = i; }
};

class messages : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_clock_ = vz::messages_clock();
    vz::messages_clock() = [this] { return now; };
  }
  // The program's clock again: the tests after these post messages too.
  void TearDown() override { vz::messages_clock() = saved_clock_; }
  QStringList texts(const vz::tmessages_list& l) {
    QStringList out;
    for (auto* s : l.visible()) out << QString::fromStdString(s->text);
    return out;
  }
  double now = 45000.5;

 private:
  std::function<double()> saved_clock_;
};

}  // namespace

TEST_F(messages, order_groups_with_the_newest_first) {
  vz::tmessages_list list(" - ");
  vz::tmessages_list_item first(8, 1, false), top(3, 0, false), second(9, 1, false);
  list.post_message(&first, "first", 0, kRed);
  list.post_message(&top, "top", 0, kRed);
  list.post_message(&second, "second", 0, kRed);
  EXPECT_TRUE(list.visible().empty());  // posted: shown at the next rebuild
  list.rebuild();
  EXPECT_EQ(texts(list), (QStringList{"top", "second", "first"}));

  list.post_message(&first, "first", 30, kRed);  // unchanged: keeps its place
  list.rebuild();
  EXPECT_EQ(texts(list), (QStringList{"top", "second", "first"}));
  EXPECT_DOUBLE_EQ(first.expiry, now + 30 * kSecond);

  list.post_message(&first, "first again", 0, kRed);  // changed: top of its group
  list.rebuild();
  EXPECT_EQ(texts(list), (QStringList{"top", "first again", "second"}));

  list.post_message(nullptr, "nobody", 0, kRed);  // an empty slot is ignored
  list.rebuild();
  EXPECT_EQ(list.visible().size(), 3u);
}

TEST_F(messages, expiry_and_clearing_take_effect_at_a_rebuild) {
  vz::tmessages_list list(" - ");
  vz::tmessages_list_item brief(1, 1, false), lasting(2, 1, false);
  list.put_message(&brief, "five seconds", 5, kRed);
  list.put_message(&lasting, "no expiry", 0, kRed);
  EXPECT_EQ(list.visible().size(), 2u);  // put: shown at once

  now += 4 * kSecond;
  list.rebuild();
  EXPECT_EQ(list.visible().size(), 2u);
  now += 2 * kSecond;
  list.rebuild();
  EXPECT_EQ(texts(list), QStringList{"no expiry"});
  EXPECT_FALSE(brief.in_list);

  now += 3650;  // ten years later, still there
  list.rebuild();
  EXPECT_EQ(texts(list), QStringList{"no expiry"});
  list.clear_message(&lasting);
  EXPECT_EQ(list.visible().size(), 1u);  // not at once
  list.rebuild();
  EXPECT_TRUE(list.visible().empty());
}

TEST_F(messages, a_slot_posted_to_the_partner_moves_there) {
  vz::tmessages_list first(" - "), second(" - ");
  first.set_partner(&second);
  second.set_partner(&first);
  vz::tmessages_list_item slot(138, -6, false);
  first.put_message(&slot, "Another vodudoduz instance executing", 0, kRed);
  second.post_message(&slot, "Another vodudoduz instance executing", 0, kRed);
  EXPECT_EQ(first.index_of(&slot), 0);
  second.rebuild();
  EXPECT_EQ(first.index_of(&slot), -1);
  EXPECT_EQ(second.index_of(&slot), 0);

  // A changed text is taken out of the partner at once.
  second.post_message(&slot, "changed", 0, kRed);
  EXPECT_EQ(second.index_of(&slot), -1);
  EXPECT_FALSE(slot.in_list);
  // A list without partner does not take a slot shown elsewhere.
  vz::tmessages_list lone(" - ");
  first.put_message(&slot, "changed", 0, kRed);
  lone.post_message(&slot, "changed", 0, kRed);
  lone.rebuild();
  EXPECT_EQ(lone.index_of(&slot), -1);
  EXPECT_EQ(first.index_of(&slot), 0);
}

TEST_F(messages, wrapping_cases) {
  const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa";
  struct {
    const char* name;
    std::string prefix, text;
    int width;
    QStringList lines;
  } cases[] = {
      {"fits", " - ", "short", 100, {" - short"}},
      {"narrow box never wraps", " - ", words, 45, {QString::fromStdString(" - " + words)}},
      {"at blanks", " - ", words, 136,
       {" - alpha beta gamma", "    delta epsilon", "    zeta eta theta", "    iota kappa"}},
      // 10 characters fit: 26 letters without a blank go 10, then 6 after the indent.
      {"no blank: cut where it stops fitting", "", "abcdefghijklmnopqrstuvwxyz", 70,
       {"abcdefghij", "    klmnop", "    qrstuv", "    wxyz"}},
  };
  for (const auto& c : cases) {
    vz::tmessages_list list(c.prefix);
    vz::tmessages_list_item slot(1, 1, false);
    list.put_message(&slot, c.text, 0, kBlue);
    fake_box box;
    box.width = c.width;
    list.render(box, 99);
    EXPECT_EQ(box.lines, c.lines) << c.name;
    for (vz::tcolor col : box.colours) EXPECT_EQ(col, kBlue) << c.name;
  }
}

TEST_F(messages, long_messages_and_many_messages_are_bounded) {
  vz::tmessages_list list(" - ");
  std::vector<std::unique_ptr<vz::tmessages_list_item>> items;
  std::string very_long;
  for (int i = 0; i < 300; ++i) very_long += "word ";
  for (int i = 0; i < 30; ++i) {
    items.push_back(std::make_unique<vz::tmessages_list_item>(i, 1, false));
    list.put_message(items.back().get(), very_long, 0, kRed);
  }
  EXPECT_EQ(items[0]->text.size(), 255u);  // cut to 255 characters
  fake_box box;
  box.width = 126;  // 20 characters
  vz::tmessages_list single(" - ");
  vz::tmessages_list_item lone(99, 1, false);
  single.put_message(&lone, very_long, 0, kRed);
  single.render(box, 99);
  EXPECT_EQ(box.lines.size(), 7);  // six pieces and the unwrapped rest

  list.rebuild();
  list.render(box, 99);  // a new width refills
  EXPECT_EQ(box.lines.size(), vz::kMaxPanelLines);
  list.render(box, 2);  // unchanged list, same width: no refill
  EXPECT_EQ(box.lines.size(), vz::kMaxPanelLines);
  box.width = 600;  // 100 characters: three lines a message
  list.render(box, 2);
  EXPECT_EQ(box.lines.size(), 6);
}

TEST_F(messages, the_selected_line_is_found_again_after_a_refill) {
  vz::tmessages_list list(" - ");
  vz::tmessages_list_item a(1, 1, false), b(2, 1, false), c(3, 0, false);
  list.put_message(&a, "Beacon 12 battery discharged", 0, kRed);
  list.put_message(&b, "Beacon 14 battery discharged", 0, kRed);
  fake_box box;
  list.render(box, 99);
  box.selected = 1;  // " - Beacon 12 ..."
  list.put_message(&c, "Modem not found", 0, kRed);
  list.render(box, 99);
  ASSERT_EQ(box.lines.size(), 3);
  EXPECT_EQ(box.selected, 2);
  EXPECT_EQ(box.lines[2], " - Beacon 12 battery discharged");
}

// The owner of a panel rebuilds its list and then renders it once a tick; a slot put in
// between two ticks (a port's loss told from the connection manager) is drawn at the next
// render, as is one cleared then, however the rebuild left the list's changed mark.
TEST_F(messages, a_message_put_between_two_ticks_is_drawn_at_the_next_one) {
  vz::tmessages_list list(" - ");
  vz::tmessages_list_item standing(1, 1, false), between(2, 0, false);
  fake_box box;
  list.put_message(&standing, "Beacon 12 battery discharged", 0, kRed);
  list.rebuild();
  list.render(box, 99);
  ASSERT_EQ(box.lines, QStringList{" - Beacon 12 battery discharged"});

  list.put_message(&between, "Modem not answering", 0, kRed);
  list.rebuild();
  list.render(box, 99);
  EXPECT_EQ(box.lines, (QStringList{" - Modem not answering", " - Beacon 12 battery discharged"}));

  list.clear_message(&between);
  list.rebuild();
  list.rebuild();  // two rebuilds before the next render
  list.render(box, 99);
  EXPECT_EQ(box.lines, QStringList{" - Beacon 12 battery discharged"});
}

TEST_F(messages, the_panel_shows_coloured_lines_off_screen) {
  testsupport::qt_app();
  vz::messages_panel panel;
  panel.resize(400, 120);
  panel.show();
  vz::tmessages_list list(" - ");
  vz::tmessages_list_item warn(5, 0, false), note(6, 1, false);
  list.put_message(&note, "Notice", 0, kBlue);
  list.put_message(&warn, "Warning", 0, kRed);
  list.render(panel, 99);
  ASSERT_EQ(panel.count(), 2);
  EXPECT_EQ(panel.item(0)->text(), " - Warning");
  EXPECT_EQ(panel.item(0)->foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(panel.item(1)->foreground().color(), QColor(0, 0, 255));
  EXPECT_EQ(list.line_colours()[1], kBlue);

  // A long message wraps at the panel's real width and font.
  vz::tmessages_list_item longer(7, 1, false);
  std::string text;
  for (int i = 0; i < 20; ++i) text += "segment" + std::to_string(i) + " ";
  list.put_message(&longer, text, 0, kRed);
  list.render(panel, 99);
  EXPECT_GT(panel.count(), 3);
  for (int i = 0; i < panel.count(); ++i)
    EXPECT_LE(panel.text_width(panel.item(i)->text()), panel.client_width() - 6) << i;
}

TEST(message_slots, kinds_orders_and_addresses) {
  vz::create_message_slots();
  struct {
    int kind, address, set, order;
    bool marked;
  } cases[] = {{138, -1, 0, -6, false}, {192, -1, 0, -7, true}, {33, -1, 0, 2, false},
               {1, 17, 0, 0, false},    {22, 255, 1, 1, false}, {156, 3, 0, -1, false},
               {156, -1, 0, -1, false}, {44, -1, 0, 0, true}};
  for (auto c : cases) {
    vz::tmessages_list_item* s =
        c.address < 0 ? vz::message_slot(c.kind) : vz::message_slot(c.kind, c.address, c.set);
    ASSERT_NE(s, nullptr) << c.kind;
    EXPECT_EQ(s->order, c.order) << c.kind;
    EXPECT_EQ(s->marked, c.marked) << c.kind;
    EXPECT_EQ(s->kind, c.kind);
  }
  EXPECT_NE(vz::message_slot(1, 3), vz::message_slot(1, 4));
  EXPECT_EQ(vz::message_slot(1), nullptr);        // per address only
  EXPECT_EQ(vz::message_slot(1, 256), nullptr);
  EXPECT_EQ(vz::message_slot(5, 0, 1), nullptr);  // one set only
  EXPECT_EQ(vz::message_slot(23), nullptr);       // no such kind
  EXPECT_EQ(vz::message_slot(138, 0), nullptr);
}
