#include "app/testdrive/test_drivers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct plan_case {
  const char* text;
  bool taken;
  int32_t address;
  const char* caption;
  const char* value;
};

// The caption may hold colons (the value follows the last one); a device address outside
// 1..254, no caption or a missing part is refused rather than edited somewhere else.
TEST(test_drivers, the_panel_edit_plan_reads_address_caption_and_value) {
  const plan_case cases[] = {
      {"4:Duty, % (10..90):37", true, 4, "Duty, % (10..90)", "37"},
      {"12:Mode: fast:2", true, 12, "Mode: fast", "2"},
      {"254:x:", true, 254, "x", ""},
      {"1:x:-5.5", true, 1, "x", "-5.5"},
      {"0:x:1", false, 0, "", ""},
      {"255:x:1", false, 0, "", ""},
      {"4::1", false, 0, "", ""},
      {"4:x", false, 0, "", ""},
      {"no colon", false, 0, "", ""},
      {"", false, 0, "", ""},
  };
  for (const plan_case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<vz::panel_edit_plan> plan = vz::panel_edit_plan_from(c.text);
    ASSERT_EQ(plan.has_value(), c.taken);
    if (!plan) continue;
    EXPECT_EQ(plan->address, c.address);
    EXPECT_EQ(plan->caption, c.caption);
    EXPECT_EQ(plan->value, c.value);
  }
}

std::string steps_text(const std::vector<vz::test_step>& steps) {
  std::string out;
  for (const vz::test_step& s : steps) {
    out += s.name.toStdString() + "@" + std::to_string(s.at_ms);
    if (s.typed) out += "=" + s.typed->toStdString();
    out += ";";
  }
  return out;
}

struct steps_case {
  const char* presses;
  const char* typed;
  const char* expected;
};

// Presses keep the order given (the driver orders them by time itself); a negative time
// starts at once; an item with no name or no time is left out and the rest still run; the
// typed text is what stands between the first '=' and the last '@'.
TEST(test_drivers, presses_and_typing_become_steps) {
  const steps_case cases[] = {
      {"connect@500,menu_item@100", nullptr, "connect@500;menu_item@100;"},
      {"a@-20", nullptr, "a@0;"},
      {"@5,b@7,noat", nullptr, "b@7;"},
      {"a@1,,b@2", nullptr, "a@1;b@2;"},
      {"", nullptr, ""},
      {nullptr, "port_box=COM9@300", "port_box@300=COM9;"},
      {nullptr, "box=a=b@c@40", "box@40=a=b@c;"},
      {nullptr, "box@300", ""},
      {nullptr, "box=text", ""},
      {"go@900", "port_box=/dev/pts/4@100", "go@900;port_box@100=/dev/pts/4;"},
      {nullptr, nullptr, ""},
  };
  for (const steps_case& c : cases) {
    SCOPED_TRACE(std::string(c.presses ? c.presses : "-") + " / " + (c.typed ? c.typed : "-"));
    EXPECT_EQ(steps_text(vz::test_steps_from(c.presses, c.typed)), c.expected);
  }
}

}  // namespace
