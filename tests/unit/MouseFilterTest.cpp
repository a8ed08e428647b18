/*
 * Checks which mouse messages the filter passes to the control, which it withholds, and which host
 * events it raises on the way. The harness turns host events into text, so a whole sequence can be
 * compared in order. One filter must see all steps of a scenario, because a press is remembered
 * until a later message clears it, and that memory decides whether a release counts as a click.
 * The last tests cover a filter without handlers and the unpacking of coordinates.
 */
#include "flash/ShockwaveEx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace malvesta {
namespace {

using M = TMouseMessage;
constexpr TFilterVerdict Pass = TFilterVerdict::PassOn;
constexpr TFilterVerdict Hold = TFilterVerdict::Withhold;

// A filter with every host event assigned, recording them as text.
struct Harness {
    bool menu = true;
    bool popup = false;
    std::vector<std::string> events;
    // Reads the flag through this at each call, so a test can change menu after construction. A
    // copied or moved harness would leave this and the handlers pointing at the old object.
    TMouseFilter filter{[this] { return menu; }};

    // The popup handler stays unset unless asked for, because a right release behaves differently
    // without one: it does not clear the remembered press.
    explicit Harness(bool processMouse, bool lockClick = false, bool withPopup = false) {
        filter.ProcessMouseMessages = processMouse;
        filter.LockMouseClick = lockClick;
        filter.OnMouseDown = [this](TMousePoint p) { Add("down", p); };
        filter.OnMouseUp = [this](TMousePoint p) { Add("up", p); };
        filter.OnMouseMove = [this](TMousePoint p) { Add("move", p); };
        filter.OnClick = [this] { events.push_back("click"); };
        if (withPopup)
            filter.PopupMenu = [this](TMousePoint p) { Add("popup", p); };
    }
    // Writes an event as, for example, "down(3,4)", the form the expected lists use.
    void Add(const char* name, TMousePoint p) {
        events.push_back(std::string(name) + "(" + std::to_string(p.x) + "," + std::to_string(p.y) +
                         ")");
    }
};

struct Step {
    M message;
    TFilterVerdict verdict;
};

struct Scenario {
    const char* name;
    bool processMouse;
    // True stands for the control's full menu. False makes the filter withhold the right press.
    bool menu;
    bool lockClick;
    bool withPopup;
    std::vector<Step> steps;
    std::vector<std::string> events;
    // What Clicked() must return after the last step, that is, whether a press is still
    // remembered.
    bool clickedAfter;
};

TEST(MouseFilter, MessageSequences) {
    // The locked row shows how the rules combine. The left press is remembered, and the left
    // release raises up and click and clears it, though the control never sees that release. The
    // right press is then remembered anew, and its release, withheld and without a popup menu,
    // leaves it standing, so Clicked() ends true. With processing off a left press still raises
    // its event but is not remembered, so no click or popup can follow.
    const Scenario scenarios[] = {
        {"left click",
         true,
         true,
         false,
         false,
         {{M::LeftDown, Pass}, {M::LeftUp, Pass}},
         {"down(3,4)", "up(3,4)", "click"},
         false},
        {"locked click still raises the events but withholds the release",
         true,
         true,
         true,
         false,
         {{M::LeftDown, Pass}, {M::LeftUp, Hold}, {M::RightDown, Pass}, {M::RightUp, Hold}},
         {"down(3,4)", "up(3,4)", "click"},
         true},
        {"leave between press and release cancels the click",
         true,
         true,
         false,
         false,
         {{M::LeftDown, Pass}, {M::Leave, Pass}, {M::LeftUp, Pass}},
         {"down(3,4)", "up(3,4)"},
         false},
        {"reduced menu withholds only the right press",
         true,
         false,
         false,
         false,
         {{M::RightDown, Hold}, {M::RightUp, Pass}, {M::LeftDown, Pass}},
         {"down(3,4)"},
         true},
        {"full menu passes the right press",
         true,
         true,
         false,
         false,
         {{M::RightDown, Pass}, {M::RightUp, Pass}},
         {},
         true}, // no popup menu: the right release leaves the press standing
        {"right press then left release is a click",
         true,
         true,
         false,
         false,
         {{M::RightDown, Pass}, {M::LeftUp, Pass}},
         {"up(3,4)", "click"},
         false},
        {"right release with a popup menu pops it and clears the press",
         true,
         true,
         false,
         true,
         {{M::RightDown, Pass}, {M::RightUp, Pass}, {M::LeftUp, Pass}},
         {"popup(3,4)", "up(3,4)"},
         false},
        {"popup needs a press first", true, true, false, true, {{M::RightUp, Pass}}, {}, false},
        {"moves and other messages pass",
         true,
         false,
         true,
         false,
         {{M::Move, Pass}, {M::Other, Pass}},
         {"move(3,4)"},
         false},
        {"processing off withholds all five and raises only move and down",
         false,
         true,
         false,
         true,
         {{M::Move, Hold},
          {M::LeftDown, Hold},
          {M::LeftUp, Hold},
          {M::RightDown, Hold},
          {M::RightUp, Hold},
          {M::Other, Pass},
          {M::Leave, Pass}},
         {"move(3,4)", "down(3,4)"},
         false},
        {"processing off never sets the press",
         false,
         true,
         false,
         false,
         {{M::LeftDown, Hold}},
         {"down(3,4)"},
         false},
    };
    // The low word is x and the high word y, so each event in the table is raised at (3,4).
    const std::uint32_t position = (4u << 16) | 3u;
    for (const Scenario& s : scenarios) {
        // A new harness for each scenario, or a press left standing by one row would turn a
        // release in the next into a click.
        Harness h(s.processMouse, s.lockClick, s.withPopup);
        h.menu = s.menu;
        for (std::size_t i = 0; i < s.steps.size(); ++i)
            EXPECT_EQ(h.filter.Filter(s.steps[i].message, position), s.steps[i].verdict)
                << s.name << ", step " << i;
        EXPECT_EQ(h.events, s.events) << s.name;
        EXPECT_EQ(h.filter.Clicked(), s.clickedAfter) << s.name;
    }
}

// The same filter gives two answers, so the menu setting must not be read once and kept.
TEST(MouseFilter, ReadsTheMenuAtEachRightPress) {
    Harness h(true);
    h.menu = false;
    EXPECT_EQ(h.filter.Filter(M::RightDown, 0), Hold);
    h.menu = true;
    EXPECT_EQ(h.filter.Filter(M::RightDown, 0), Pass);
}

TEST(MouseFilter, WorksWithNoHostEventsAssigned) {
    TMouseFilter filter{nullptr}; // no Menu reader: the control's full menu is assumed
    filter.ProcessMouseMessages = true;
    EXPECT_EQ(filter.Filter(M::LeftDown, 0), Pass);
    // The press is remembered even when no handler is there to hear of it.
    EXPECT_TRUE(filter.Clicked());
    EXPECT_EQ(filter.Filter(M::RightDown, 0), Pass);
    // This release completes a click, so the filter must skip the unassigned up and click handlers
    // and still clear the press.
    EXPECT_EQ(filter.Filter(M::LeftUp, 0), Pass);
    EXPECT_FALSE(filter.Clicked());
    filter.ProcessMouseMessages = false;
    EXPECT_EQ(filter.Filter(M::Move, 0), Hold);
}

TEST(PointFromParam, TakesBothWordsAsSigned16Bit) {
    struct Case {
        std::uint32_t param;
        TMousePoint point;
    };
    // Coordinates left of or above the origin are negative. 0xFFFF0005 has the low word 5 and the
    // high word 0xFFFF, which is -1 as a signed 16-bit number; read unsigned it would be 65535. In
    // the last row 0x0320 is 800 and 0x01F4 is 500.
    const Case cases[] = {
        {0xFFFF0005u, {5, -1}}, {0x0005FFFFu, {-1, 5}},    {0x80007FFFu, {32767, -32768}},
        {0x00000000u, {0, 0}},  {0x01F40320u, {800, 500}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointFromParam(c.param), c.point) << std::hex << c.param;
}

TEST(MouseFilter, EventsCarryTheMessagePosition) {
    Harness h(true);
    h.filter.Filter(M::Move, 0xFFFF0005u);
    // The low word 0xFFF6 is -10 and the high word 0xFFFE is -2.
    h.filter.Filter(M::LeftDown, 0xFFFEFFF6u);
    EXPECT_EQ(h.events, (std::vector<std::string>{"move(5,-1)", "down(-10,-2)"}));
}

} // namespace
} // namespace malvesta
