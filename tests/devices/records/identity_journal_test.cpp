// The identity line a version answer journals: written when an identified device's identity
// is new or changed, not again for every repeated answer of the polling (the journal is a file
// that is never rotated).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devices/link_fakes.h"
#include "devices/records/identity_answer.h"
#include "devices/records/robots_list.h"
#include "devices/params/row_fixture.h"

using namespace vz;

TEST(identity_journal, repeated_answers_of_the_same_identity_give_one_line_each_change_another) {
  testsupport::ensure_string_table();
  trobots_list list;
  std::vector<std::string> journal;
  testsupport::journal_capture capture{journal};
  testsupport::plugged<automation_link> plug{device_links().automation, capture};
  trobot_vodudoduz_parameters& d = *list.device(5);
  // An answer of the polling once the device's identification reads are done.
  auto answered = [&d](const testsupport::version_answer& a) {
    d.set_init_confirmed(true);
    d.mark_identification_read();
    d.apply_version_answer(a, false, false);
  };
  auto count = [&] {
    return std::count_if(journal.begin(), journal.end(),
                         [](const std::string& l) { return l.rfind("DEVICE IDENTITY: address 5 ", 0) == 0; });
  };
  auto answer = testsupport::identity(56);
  for (int i = 0; i < 5; ++i) answered(answer);
  EXPECT_EQ(count(), 1);
  answer.fw_minor = 48;  // a new firmware
  for (int i = 0; i < 3; ++i) answered(answer);
  EXPECT_EQ(count(), 2);
  // The line tells the identity the answer brought, not the one before it.
  EXPECT_NE(journal.back().find(" version v8.48.1"), std::string::npos) << journal.back();
  // Gone and back: its identity is told again.
  d.set_active(false);
  d.set_active(true);
  answered(answer);
  EXPECT_EQ(count(), 3);
}
