// The --script file: what it accepts and the one-line reasons for what it does not.
#include <gtest/gtest.h>

#include "app/script_player.h"

namespace td {
namespace {

// Feeds short texts to ParseScript and checks both outcomes: a good script gives its events in
// file order, a bad one gives false and one exact reason that names the line. LoadScriptFile is
// tried on an unreadable path, where the reason names the path instead. Results come back through
// the two out parameters, which are fresh for each case.
TEST(ScriptFile, ReadsEveryActionInOrder) {
    std::vector<ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(ParseScript(
        "# menu\n\n1.2 click PlayButton 3\n1.5 press 480 150  # tap\n1.6 move 500 150\n"
        "1.7 release 500 150\n2 key Escape\n2 key a 0.5\n3 keydown Right\n4 keyup Right\n9 quit\n",
        events, error))
        << error;
    // The comment line, the blank line and the trailing "# tap" add no event, and two events may
    // share the time 2.
    ASSERT_EQ(events.size(), 9u);
    EXPECT_EQ(events[0].action, ScriptEvent::Action::Click);
    EXPECT_EQ(events[0].name, "PlayButton");
    EXPECT_DOUBLE_EQ(events[0].wait, 3.0);
    EXPECT_EQ(events[1].action, ScriptEvent::Action::Press);
    EXPECT_EQ(events[1].position, Vector2(480.f, 150.f));
    EXPECT_EQ(events[4].key, KeyCode::Escape);
    EXPECT_EQ(events[5].key, KeyCode::A);
    EXPECT_DOUBLE_EQ(events[5].hold, 0.5);
    EXPECT_EQ(events[6].action, ScriptEvent::Action::KeyDown);
    EXPECT_EQ(events[8].action, ScriptEvent::Action::Quit);
}

TEST(ScriptFile, RefusesWhatItCannotRead) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Equal times pass in the test above; only a step back, as from 2 to 1, is refused. "nan"
    // needs its own refusal because it compares false with every number, so an order check alone
    // could miss it.
    for (const Case c :
         {Case{"x click A", "line 1: bad time 'x'"}, Case{"1 jump", "line 1: unknown action 'jump'"},
          Case{"1 press 10", "line 1: press needs X and Y"},
          Case{"1 key Hyper", "line 1: unknown key 'Hyper'"},
          Case{"2 quit\n1 quit", "line 2: times must not go back"},
          Case{"1 click", "line 1: click needs an object name"}, Case{"-1 quit", "line 1: bad time '-1'"},
          Case{"nan quit", "line 1: bad time 'nan'"}, Case{"1 quit now", "line 1: unexpected 'now'"}}) {
        std::vector<ScriptEvent> events;
        std::string error;
        EXPECT_FALSE(ParseScript(c.text, events, error)) << c.text;
        EXPECT_EQ(error, c.reason) << c.text;
    }
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(LoadScriptFile("/nonexistent/script.txt", events, error));
    EXPECT_EQ(error, "cannot read the script '/nonexistent/script.txt'");
}

}  // namespace
}  // namespace td
