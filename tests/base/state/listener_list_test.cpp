// The listener lists the device events are made of: a name listens once, every listener
// hears an event, and a question is answered by whether any listener says yes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/state/listener_list.h"

using namespace vz;

// A second registration under a name already listening is refused and changes nothing: the
// window would otherwise hear every event twice. One never registered hears nothing, and
// the names say who listens.
TEST(listener_list, a_name_listens_once_and_the_names_say_who_listens) {
  listener_list<void(int)> turns;
  std::vector<std::string> heard;
  EXPECT_TRUE(
      turns.add("oscilloscope", [&](int a) { heard.push_back("oscilloscope " + std::to_string(a)); }));
  EXPECT_TRUE(turns.add("listener", [&](int a) { heard.push_back("listener " + std::to_string(a)); }));
  EXPECT_FALSE(turns.add("oscilloscope", [&](int a) { heard.push_back("again " + std::to_string(a)); }));
  EXPECT_FALSE(turns.add("empty", nullptr)) << "an empty listener is no listener";
  EXPECT_EQ(turns.names(), (std::vector<std::string>{"oscilloscope", "listener"}));
  EXPECT_FALSE(turns.listens("pair distance"));

  turns.notify(7);
  EXPECT_EQ(heard, (std::vector<std::string>{"oscilloscope 7", "listener 7"}));

  EXPECT_TRUE(turns.remove("oscilloscope"));
  EXPECT_FALSE(turns.remove("oscilloscope"));
  heard.clear();
  turns.notify(8);
  EXPECT_EQ(heard, (std::vector<std::string>{"listener 8"}));
}

// A listener that stops listening while it hears an event does not take the event from
// the others; one registered meanwhile hears the next one.
TEST(listener_list, listeners_may_come_and_go_while_an_event_is_heard) {
  listener_list<void()> selected;
  std::vector<std::string> heard;
  selected.add("first", [&] {
    heard.push_back("first");
    selected.remove("first");
    selected.add("late", [&] { heard.push_back("late"); });
  });
  selected.add("second", [&] { heard.push_back("second"); });
  selected.notify();
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
  heard.clear();
  selected.notify();
  EXPECT_EQ(heard, (std::vector<std::string>{"second", "late"}));
}

// "Is any receive window shown?" over the windows that answer it.
TEST(listener_list, any_of_is_yes_when_at_least_one_listener_says_yes) {
  struct row {
    const char* name;
    std::vector<bool> answers;
    bool any;
    int asked;  // listeners asked before the answer was known
  };
  const row rows[] = {
      {"nobody listens", {}, false, 0},
      {"one hidden window", {false}, false, 1},
      {"one shown window", {true}, true, 1},
      {"the last of three shows", {false, false, true}, true, 3},
      {"the first shows: the rest are not asked", {true, false, false}, true, 1},
      {"all hidden", {false, false, false}, false, 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    listener_list<bool()> shown;
    int asked = 0;
    for (size_t i = 0; i < r.answers.size(); ++i) {
      const bool answer = r.answers[i];
      ASSERT_TRUE(shown.add("window " + std::to_string(i), [&asked, answer] {
        ++asked;
        return answer;
      }));
    }
    EXPECT_EQ(shown.any_of(), r.any);
    EXPECT_EQ(asked, r.asked);
  }
}

// A question whose listeners pass an argument: the answer depends on it.
TEST(listener_list, any_of_passes_the_question_on_to_each_listener) {
  listener_list<bool(int)> poll_wanted;
  poll_wanted.add("self-calibration", [](int address) { return address == 40; });
  poll_wanted.add("other", [](int address) { return address == 41; });
  EXPECT_TRUE(poll_wanted.any_of(40));
  EXPECT_TRUE(poll_wanted.any_of(41));
  EXPECT_FALSE(poll_wanted.any_of(42));
}

// A value only one window has: the first listener with an answer gives it, none gives none.
TEST(listener_list, the_first_listener_with_an_answer_gives_it) {
  listener_list<std::optional<int>()> averaging;
  EXPECT_FALSE(averaging.first_answer().has_value());
  std::optional<int> window;
  averaging.add("hidden window", [] { return std::optional<int>(); });
  averaging.add("calibration window", [&] { return window; });
  EXPECT_FALSE(averaging.first_answer().has_value()) << "no window made yet";
  window = 35;
  EXPECT_EQ(averaging.first_answer(), 35);
}

// A scoped listener listens for as long as it lives; a second one under the same name is
// refused and leaves the first listening when it goes.
TEST(listener_list, a_scoped_listener_listens_while_it_lives) {
  listener_list<void()> identity_taken;
  int heard = 0;
  {
    scoped_listener first(identity_taken, "IMU log", [&] { ++heard; });
    EXPECT_TRUE(first.added());
    {
      scoped_listener twice(identity_taken, "IMU log", [&] { heard += 100; });
      EXPECT_FALSE(twice.added());
    }
    EXPECT_TRUE(identity_taken.listens("IMU log"));
    identity_taken.notify();
  }
  EXPECT_FALSE(identity_taken.listens("IMU log"));
  identity_taken.notify();
  EXPECT_EQ(heard, 1);
}
