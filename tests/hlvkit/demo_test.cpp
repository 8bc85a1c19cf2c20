// Demo routes: each move compiles to the frames the game's input poll would have recorded,
// faults are reported by line, and the buffer carries the header the game reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataset.h"
#include "demo/route.h"

namespace {

using hlv::CompileRoute;
using hlv::DemoFrame;

std::vector<DemoFrame> Frames(const std::string& moves, std::vector<std::string>* errorsOut = nullptr)
{
    std::vector<std::string> errors;
    const hlv::CompiledRoute r = CompileRoute("level 0\n" + moves, "t.route", errors);
    if (errorsOut)
        *errorsOut = errors;
    else
        EXPECT_TRUE(errors.empty()) << errors.front();
    return r.frames;
}

// The frames as "buttons:steerx:steery" joined by spaces, runs written once with "xN".
std::string Show(const std::vector<DemoFrame>& frames)
{
    // Frame i always equals itself, so j ends at least one past i and the loop advances. Nine
    // equal frames of 0:50:0 give "0:50:0x9", while a single frame gets no suffix.
    std::string out;
    for (size_t i = 0; i < frames.size();) {
        size_t j = i;
        while (j < frames.size() && frames[j].buttons == frames[i].buttons &&
               frames[j].steerx == frames[i].steerx && frames[j].steery == frames[i].steery)
            j++;
        if (!out.empty())
            out += ' ';
        out += std::to_string(frames[i].buttons) + ":" + std::to_string(frames[i].steerx) + ":" +
               std::to_string(frames[i].steery);
        if (j - i > 1)
            out += "x" + std::to_string(j - i);
        i = j;
    }
    return out;
}

// Some rows worked through: "turn left 45" is four frames of 50 for 40 degrees, then one of 25 for
// the last 5. "strafe right 1 with run" adds buttons 2 and 4 to give 6, and steers at the running
// 70. "weapon 4" is 16 shifted left three times, 128. "use" ends with an empty frame that releases
// the button, and each "shoot" is one fire frame followed by six empty ones.
TEST(DemoRoute, EachMoveCompilesToTheFramesTheInputPollRecords)
{
    // Buttons: 1 fire, 2 strafe, 4 run, 8 use, 16.. weapons. Steering per tic: 35 walking,
    // 70 running; a turn of 10 degrees a frame is 50 (the player turns a degree per 20).
    const struct {
        const char* moves;
        const char* frames;
    } cases[] = {
        {"forward 3", "0:0:-35x3"},
        {"run 2", "4:0:-70x2"},
        {"forward 2 with run fire", "5:0:-70x2"},
        {"back 1", "0:0:35"},
        {"strafe left 2", "2:-35:0x2"},
        {"strafe right 1 with run", "6:70:0"},
        {"turn right 90", "0:50:0x9"},
        {"turn left 45", "0:-50:0x4 0:-25:0"},
        {"turn left 5", "0:-25:0"},
        {"use", "8:0:0 0:0:0"},
        {"fire 3", "1:0:0x3"},
        {"shoot 2", "1:0:0 0:0:0x6 1:0:0 0:0:0x6"},
        {"weapon 1\nweapon 4", "16:0:0 128:0:0"},
        {"wait 4 ; a comment\n\n# another\nwait 1", "0:0:0x5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Show(Frames(c.moves)), c.frames) << c.moves;
}

TEST(DemoRoute, FaultsAreReportedWithTheirLine)
{
    const struct {
        const char* text;
        // This is the start of the first error, not the whole of it, so a row may leave out the
        // end of a message, as the "forward x" row does.
        const char* error;
    } cases[] = {
        {"level 0\nforward", "t.route:2: \"forward\" needs a number from 1 to 2727"},
        {"level 0\nforward x", "t.route:2: \"forward\" needs a number"},
        {"level 0\nturn up 90", "t.route:2: \"turn\" needs left or right"},
        {"level 0\nturn left 360", "t.route:2: \"turn\" needs a number from 1 to 359"},
        {"level 0\nforward 2 fire", "t.route:2: unexpected \"fire\""},
        {"level 0\nforward 2 with jump", "t.route:2: \"jump\" is not a button"},
        {"level 0\nuse 2", "t.route:2: \"use\" takes nothing"},
        {"level 0\nweapon 5", "t.route:2: \"weapon\" needs a number from 1 to 4"},
        {"level 0\ndance 3", "t.route:2: unknown move \"dance\""},
        {"forward 1", "t.route:1: the route must start with \"level N\""},
        {"level 0\nforward 1\nlevel 1", "t.route:3: the level must be given once"},
        {"level 21", "t.route:1: \"level\" needs a number from 0 to 20"},
        {"; nothing", "t.route: the route is empty"},
        {"level 0\nwait 2000\nwait 728", "t.route: 2728 frames, more than the 2727"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        CompileRoute(c.text, "t.route", errors);
        // Must be an ASSERT, since front() on an empty vector is undefined.
        ASSERT_FALSE(errors.empty()) << c.text;
        EXPECT_EQ(errors.front().rfind(c.error, 0), 0u) << c.text << "\n gave: " << errors.front();
    }
    // The longest route a recording could hold is accepted.
    std::vector<std::string> errors;
    // 2000 + 727 is exactly 2727 frames; the last row of the table goes one over and is refused.
    CompileRoute("level 0\nwait 2000\nwait 727", "t.route", errors);
    EXPECT_TRUE(errors.empty());
}

TEST(DemoRoute, TheBufferHoldsLevelLengthAndThreeBytesAFrame)
{
    std::vector<std::string> errors;
    const hlv::CompiledRoute r = CompileRoute("level 1\nstrafe left 1\nuse", "t.route", errors);
    ASSERT_TRUE(errors.empty());
    const hlv::Bytes b = hlv::EncodeDemo(r);
    // Level 1, then the length 13 with its low byte first (4 header bytes plus 3 frames of 3),
    // then a zero byte. The frames follow: strafe with steerx -35, stored as 256 - 35 = 221 or
    // 0xDD, then use pressed, then use released.
    const hlv::Bytes expected = {1, 13, 0, 0, 2, 0xDD, 0, 8, 0, 0, 0, 0, 0};
    EXPECT_EQ(b, expected);
}

// The checker reads the chunk back from the files: a header that disagrees with the chunk,
// partial frames or a level the data set lacks would make the attract loop misplay it.
TEST(DemoRoute, TheCheckerFindsADemoTheGameWouldMisplay)
{
    const struct {
        const char* what;
        // The second byte is the length, which counts the header too: 7 is 4 plus one frame of 3.
        // In "partial frame" the length 6 matches the chunk, so the 2 bytes left after the header
        // are the only thing wrong.
        hlv::Bytes demo;
        const char* fault;  // null: none
    } cases[] = {
        {"good", {0, 7, 0, 0, 1, 2, 3}, nullptr},
        {"no frames", {0, 4, 0, 0}, nullptr},
        {"short", {0, 4}, "2 bytes, shorter than its 4-byte header"},
        {"length too long", {0, 9, 0, 0, 1, 2, 3}, "the header gives 9 bytes, the chunk holds 7"},
        {"partial frame", {0, 6, 0, 0, 1, 2}, "2 bytes of frames, not whole frames"},
        {"byte 3", {0, 7, 0, 5, 1, 2, 3}, "byte 3 is 5, not 0"},
        {"missing level", {3, 4, 0, 0}, "it plays level 3, which the data set does not have"},
        {"negative level", {0xFF, 4, 0, 0}, "it plays level -1"},
    };
    hlv::DataSet data;
    // Level 0 is the only one present, so a demo for level 3 has nothing to play on. The level
    // byte is read as signed, which makes 0xFF come out as -1.
    data.levels[0] = hlv::Level{};
    for (const auto& c : cases) {
        data.demo = c.demo;
        const std::vector<std::string> faults = hlv::CheckDemo(data);
        if (!c.fault) {
            EXPECT_TRUE(faults.empty()) << c.what << ": " << faults.front();
            continue;
        }
        // Exactly one fault is required, so a single defect must not set off further messages; a
        // chunk shorter than its header, for instance, is reported for that alone.
        ASSERT_EQ(faults.size(), 1u) << c.what;
        EXPECT_NE(faults[0].find(c.fault), std::string::npos) << c.what << ": " << faults[0];
    }
    hlv::DataSet longest;
    longest.levels[0] = hlv::Level{};
    // Built straight from frames because CompileRoute refuses a route this long. 2728 is one frame
    // above the limit, and the level and length are otherwise valid, so only the size is reported.
    longest.demo = hlv::EncodeDemo({0, std::vector<DemoFrame>(2728)});
    const std::vector<std::string> faults = hlv::CheckDemo(longest);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("longer than a recording"), std::string::npos) << faults[0];
}

}  // namespace
