// The text map format, the level rules and the reachability proof, and the shipped levels.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "levels/levels.h"
#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "br_world.h"
#include "game/world_maps.h"
#include "halvard.h"
#include "pl_clock.h"
#include "writers.h"
#include "support/process.h"
#include "pl_calls.h"

namespace {

using hlv::Level;

// Legend shared by the small fixtures below.
const char* kLegend = R"(
  #  1    0   wall
  .  area 0   floor
  @  area 20  player start facing east
  X  21   0   elevator switch
  |  90   0   door, passage east-west
  -  91   0   door, passage north-south
  Y  92   0   gold door, passage east-west
  K  area 43  gold key
  k  area 44  silver key
  Z  94   0   silver door, passage east-west
  1  area 52  cross
  4  area 55  crown
  o  area 24  barrel (solid)
  *  1    98  push-wall
  R  area 112 patrolling guard heading east
  G  area 108 standing guard
  B  area 125 boss with the gold key
  !  1    43  gold key inside a wall
  h  area 138 patrolling dog heading east
  i  area 49  ammunition clip
)";

// A map text whose drawing sits in the top-left corner of a 64 x 64 grid of walls.
std::string MapText(const std::vector<std::string>& drawing, const std::string& extra = "") {
    // The fixture text is built as name, legend and map sections in that order, and `extra` lands
    // at the end of the legend, so it must hold whole legend entries that end in a newline.
    std::string text = "name: fixture\nlegend:\n" + std::string(kLegend) + extra + "map:\n";
    for (int y = 0; y < 64; ++y) {
        std::string row = y < int(drawing.size()) ? drawing[y] : "";
        // Pads the row on the right with wall up to 64 characters, and would cut a longer one
        // without a word, so drawings must stay within 64 columns and 64 rows.
        row.resize(64, '#');
        text += row + "\n";
    }
    return text;
}

// The expectation is non-fatal because a function that returns a value cannot use the ASSERT
// macros. Each parser message becomes its own failure, so a bad fixture shows its reasons in the
// test that used it.
Level Parse(const std::string& text) {
    Level level;
    std::vector<std::string> errors;
    EXPECT_TRUE(hlv::ParseTextMap(text, "fixture.map", level, errors));
    for (const auto& e : errors) ADD_FAILURE() << e;
    return level;
}

// Planes are stored row by row: tile (x, y) is at y * 64 + x, so (5, 2) is index 133. Plane 0
// holds walls, doors and floors, plane 1 the objects.
uint16_t P0(const Level& l, int x, int y) { return l.planes[0][y * 64 + x]; }
uint16_t P1(const Level& l, int x, int y) { return l.planes[1][y * 64 + x]; }

// No messages give an empty string, so comparing the result with "" asserts that there are no
// faults and prints them if there are some.
std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& m : v) s += m + "\n";
    return s;
}

// A sound little level: start room, a door, a room with the switch on its east wall.
const std::vector<std::string> kGood = {
    "#######",
    "#@.1.#####",
    "#....|..X",
    "#....#..#",
    "#########",
};

TEST(TextMap, ReadsCellsAndNumbersAreasPerConnectedFloor) {
    Level level = Parse(MapText(kGood));
    EXPECT_EQ(level.name, "fixture");
    EXPECT_EQ(P0(level, 0, 0), 1);
    EXPECT_EQ(P1(level, 1, 1), 20);
    EXPECT_EQ(P1(level, 3, 1), 52);
    EXPECT_EQ(P0(level, 5, 2), 90);
    EXPECT_EQ(P0(level, 8, 2), 21);
    // One area per room: the door separates them; code 107 is never handed out.
    uint16_t west = P0(level, 1, 1), east = P0(level, 6, 2);
    EXPECT_GE(west, 108);
    EXPECT_GE(east, 108);
    EXPECT_NE(west, east);
    // The far corner of each room must carry the number of the tile sampled above, which shows
    // that the numbering spreads over the whole connected floor and is not handed out per cell or
    // per row.
    EXPECT_EQ(P0(level, 4, 3), west);
    EXPECT_EQ(P0(level, 7, 3), east);
    EXPECT_EQ(level.planes[2].size(), 0u);
}

TEST(TextMap, ExplicitAreaCodesStayAndAreSkippedByTheNumbering) {
    Level level = Parse(MapText({"#####", "#@.:|..X", "#...#..#", "######"},
                                "  :  108  0   floor of area 1\n"));
    EXPECT_EQ(P0(level, 3, 1), 108);
    EXPECT_NE(P0(level, 1, 1), 108);  // its own stretch of `area` floor gets another number
    // The room east of the door is numbered by the parser too, so it must also pass over the 108
    // that the legend gave to ':'.
    EXPECT_NE(P0(level, 6, 1), 108);
}

TEST(TextMap, FaultsNameTheLineAndTheProblem) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    std::string good = MapText(kGood);
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        // Changes the first occurrence only. If `from` is no longer in the fixture, find gives
        // npos and std::string::replace throws, so a case cannot quietly run on unchanged text.
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    std::string shortRow = good;
    // Ten characters, the whole drawn part of row 1, give way to four, so the row shrinks from 64
    // to 58 while the other rows keep their width.
    shortRow.replace(shortRow.find("#@.1.#"), 10, "#@.1");
    // The search starts before the final newline and so finds the one that ends the row before
    // last. Keeping the text up to and including it drops exactly one row, leaving 63.
    std::string fewRows = good.substr(0, good.rfind('\n', good.size() - 2) + 1);
    // The 26 in the unknown-cell message counts the name, the legend heading, the blank start of
    // the raw string, its 20 entries, the map heading and rows 0 and 1. Adding an entry to kLegend
    // moves it.
    const Case cases[] = {
        {"no map", "name: x\nlegend:\n  # 1 0\n", "no `map:` section"},
        {"no name", replace("name: fixture\n", ""), "no `name:` line"},
        {"unknown cell", replace("#@.1.", "#@.1?"), "fixture.map:26: cell character '?' at (4, 1)"},
        {"short row", shortRow, "map row 1 has"},
        {"few rows", fewRows, "the map has 63 rows"},
        {"twice", replace("  k  area 44", "  K  area 44"), "legend entry 'K' is defined twice"},
        {"bad plane 0", replace("  |  90 ", "  |  9x "), "plane-0 value \"9x\""},
        {"bad plane 1", replace("  G  area 108", "  G  area 70000"), "plane-1 code \"70000\""},
        {"missing code", replace("  X  21   0   elevator switch", "  X  21"), "needs a plane-0 value and a plane-1 code"},
        {"trailing text", good + "more\n", "text after the 64 rows"},
    };
    for (const auto& c : cases) {
        Level level;
        std::vector<std::string> errors;
        EXPECT_FALSE(hlv::ParseTextMap(c.text, "fixture.map", level, errors)) << c.what;
        // One damaged spot may raise several faults, so the expected text is looked for anywhere
        // in the joined messages and the full list is printed on a miss.
        EXPECT_NE(Joined(errors).find(c.message), std::string::npos)
            << c.what << ": got\n" << Joined(errors);
    }
}

TEST(TextMap, MoreThanThirtySixAutomaticAreasIsAFault) {
    // 37 one-tile rooms in a row, each walled off from the next.
    auto cells = [](int n) {
        // n rooms take 2n + 1 columns, so 31 rooms need 63 and are the most that fit a 64-wide
        // row. That is why the 37 rooms are split over two rows.
        std::string row = "#";
        for (int i = 0; i < n; ++i) row += ".#";
        return row;
    };
    Level level;
    std::vector<std::string> errors;
    // 31 + 6 rooms make 37 areas, one over the limit. The solid row between the two keeps rooms in
    // the same column from joining into one area, which would lower the count.
    EXPECT_FALSE(hlv::ParseTextMap(MapText({"#", cells(31), "#", cells(6)}), "fixture.map",
                                   level, errors));
    EXPECT_NE(Joined(errors).find("too many floor areas: 37 stretches"), std::string::npos)
        << Joined(errors);
    // The fault list is shared by both halves of the test and is emptied so that the printout
    // below shows just the second parse. Here 31 + 5 = 36 areas must still be accepted.
    errors.clear();
    EXPECT_TRUE(hlv::ParseTextMap(MapText({"#", cells(31), "#", cells(5)}), "fixture.map",
                                  level, errors))
        << Joined(errors);
}

TEST(TextMap, WrittenMapReadsBackToTheSamePlanes) {
    std::ifstream in(std::string(BRAKMOR_SOURCE_DIR) + "/assets/halvard/maps/level0.map");
    std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Level level = Parse(original);
    std::string text, error;
    ASSERT_TRUE(hlv::WriteTextMap(level, text, &error)) << error;
    Level again = Parse(text);
    // The comparison is on the name and the planes, not on the text, so the writer is free to pick
    // other legend characters or another layout than the original has.
    EXPECT_EQ(again.name, level.name);
    EXPECT_EQ(again.planes[0], level.planes[0]);
    EXPECT_EQ(again.planes[1], level.planes[1]);
}

TEST(TextMap, AreasGridSetsTheAreasOfAreaFloor) {
    // Columns 0..2 are area 35 ('z'), the rest area 36 ('A'); one cell may be left out.
    auto areas = [](int holeX, int holeY) {
        std::string t = "areas:\n";
        for (int y = 0; y < 64; ++y) {
            std::string row = std::string(3, 'z') + std::string(61, 'A');
            // A hole row of -1 matches no y and gives a complete grid.
            if (y == holeY) row[holeX] = '#';
            t += row + "\n";
        }
        return t;
    };
    Level level = Parse(MapText(kGood) + areas(-1, -1));
    // Gives 142 for 'z' and 143 for 'A'. The grid is read by column here and replaces the
    // numbering per connected room: columns 3 and 4 of the west room lie under 'A' although they
    // join columns 1 and 2.
    EXPECT_EQ(P0(level, 1, 1), 107 + 35);
    EXPECT_EQ(P0(level, 6, 2), 107 + 36);
    EXPECT_EQ(P0(level, 5, 2), 90);  // not `area` floor: the grid does not touch it
    EXPECT_EQ(P0(level, 0, 0), 1);

    std::vector<std::string> errors;
    // Tile (1, 1) is the player start, which the legend places on `area` floor, so a '#' over it
    // in the grid leaves that floor without a number.
    EXPECT_FALSE(hlv::ParseTextMap(MapText(kGood) + areas(1, 1), "fixture.map", level, errors));
    EXPECT_NE(Joined(errors).find("`area` floor at (1, 1) has no area symbol"), std::string::npos)
        << Joined(errors);
    errors.clear();
    std::string cut = MapText(kGood) + areas(-1, -1);
    // 65 characters are one row of 64 and its newline, so the grid loses exactly its last row.
    cut.resize(cut.size() - 65);
    EXPECT_FALSE(hlv::ParseTextMap(cut, "fixture.map", level, errors));
    EXPECT_NE(Joined(errors).find("the areas grid has 63 rows"), std::string::npos)
        << Joined(errors);
}

// Damaged files: every outcome is either a level of the right shape or a refusal with a
// reason, and the checker copes with whatever the parser accepts.
TEST(TextMap, DamagedTextIsReadOrRefusedWithAReason) {
    std::ifstream in(std::string(BRAKMOR_SOURCE_DIR) + "/assets/halvard/maps/level1.map");
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty text would make the modulo below divide by zero, and would mean that the map file
    // was not read.
    ASSERT_FALSE(original.empty());
    uint32_t seed = 12345;
    // A linear congruential generator on wrapping 32-bit arithmetic. With its fixed seed a rerun
    // of the same build damages the text in the same way, so the round number in a failure is
    // enough to find the case again.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    int accepted = 0;
    for (int round = 0; round < 300; ++round) {
        std::string text = original;
        // One to four edits pile up on the same copy, so later ones hit text that is already
        // damaged. A single erase takes at most 80 characters, too few for four of them to use up
        // a map of 64 rows.
        for (int k = 0; k < 1 + round % 4; ++k) {
            size_t at = next() % text.size();
            switch (next() % 4) {
            case 0: text[at] = char(next()); break;                 // any byte, NUL included
            case 1: text.erase(at, 1 + next() % 80); break;         // lose a piece
            case 2: text.insert(at, std::string(next() % 200, char(next()))); break;
            // The literal has seven characters, so index 7 picks its closing NUL. That is still
            // inside the array and gives one more odd byte to try.
            default: text[at] = "\n#.X@*:"[next() % 8]; break;     // plausible edits
            }
        }
        Level level;
        std::vector<std::string> errors;
        if (hlv::ParseTextMap(text, "damaged.map", level, errors)) {
            ++accepted;
            ASSERT_EQ(level.planes[0].size(), 4096u);
            ASSERT_EQ(level.planes[1].size(), 4096u);
            // The result is ignored on purpose: a damaged level may have faults or none, and the
            // point is that the checker returns at all on odd codes.
            hlv::CheckLevel(level);
        } else {
            ASSERT_FALSE(errors.empty()) << "refused without a reason, round " << round;
        }
    }
    EXPECT_GT(accepted, 0);  // some damage lands in the grid and still parses
    // At least one round must be refused as well, otherwise the branch that demands a reason would
    // never have run.
    EXPECT_LT(accepted, 300);
}

TEST(TextMap, WriterKeepsAnOddNameOnItsLine) {
    Level level = Parse(MapText(kGood));
    std::string text;
    for (const char* name : {"two\nlines", "", "  "}) {
        // A raw newline would spill the rest of the name onto a line of its own, and a text
        // without a `name:` line is refused. Parse therefore fails the test if the writer lets
        // either through; the name itself may change, the planes may not.
        level.name = name;
        ASSERT_TRUE(hlv::WriteTextMap(level, text));
        Level again = Parse(text);
        EXPECT_EQ(again.planes[0], level.planes[0]);
    }
    level.name = "two\nlines";
    ASSERT_TRUE(hlv::WriteTextMap(level, text));
    // The newline is replaced by one '?', so the words on both sides survive.
    EXPECT_EQ(Parse(text).name, "two?lines");
}

TEST(TextMap, WriterRefusesMoreCellKindsThanCharacters) {
    Level level;
    level.planes[0].assign(4096, 1);
    level.planes[1].assign(4096, 0);
    // Codes 0 to 199 over the same wall make 200 different pairs of plane values. The other 3896
    // cells repeat the pair of cell 0, so the count in the message is exactly 200.
    for (int i = 0; i < 200; ++i) level.planes[1][i] = uint16_t(i);
    std::string text, error;
    EXPECT_FALSE(hlv::WriteTextMap(level, text, &error));
    EXPECT_NE(error.find("200 distinct cells"), std::string::npos) << error;
}

// The baseline for the broken levels that follow: they are variations of this drawing, so their
// messages mean little unless it passes without any.
TEST(CheckLevel, SoundFixturePasses) {
    EXPECT_EQ(Joined(hlv::CheckLevel(Parse(MapText(kGood)))), "");
}

// Each broken level is the sound fixture with one fault; the message says what and where.
TEST(CheckLevel, EachFaultGivesItsMessage) {
    struct Case {
        const char* what;
        std::vector<std::string> drawing;
        const char* message;
    };
    // Coordinates in the messages are (column, row) from 0. For the walking patrol, R starts at
    // (2, 1) heading east, crosses (3, 1) and (4, 1) and meets the wall at (5, 1), so the message
    // names both its start and its last free tile.
    const Case cases[] = {
        {"open border", {".######", "#@.1.#####", "#....|..X", "#....#..#", "#########"},
         "(0, 0): the border must be wall"},
        {"no start", {"#######", "#..1.#####", "#....|..X", "#....#..#", "#########"},
         "0 player starts"},
        {"two starts", {"#######", "#@.1@#####", "#....|..X", "#....#..#", "#########"},
         "2 player starts"},
        {"no switch", {"#######", "#@.1.#####", "#....|..#", "#....#..#", "#########"},
         "no elevator switch"},
        {"switch faced from the south only",
         {"#######", "#@.1.##X##", "#....|...#", "#....#...#", "##########"},
         "(7, 1): the elevator switch needs floor to its east or west"},
        {"door without jambs", {"#######", "#@.1.#####", "#....|..X", "#.......#", "#########"},
         "(5, 2): door needs walls on both ends of its panel"},
        {"door into a wall", {"#######", "#@.1.#####", "#....|#.X", "#....#..#", "#########"},
         "(5, 2): door needs floor on both sides"},
        {"key behind its door",
         {"#######", "#@.1.#####", "#....Y.KX", "#....#..#", "#########"},
         "(7, 2): the gold key cannot be reached"},
        {"treasure walled in",
         {"#######", "#@...#####", "#....|..X", "#....#..#", "#########", "##1##"},
         "(2, 5): treasure (object code 52) cannot be reached"},
        {"ammunition walled in",
         {"#######", "#@...#####", "#....|..X", "#....#..#", "#########", "##i##"},
         "(2, 5): item (object code 49) cannot be reached"},
        {"switch out of reach", {"#######", "#@.1.#####", "#....#..X", "#....#..#", "#########"},
         "no elevator switch can be reached"},
        {"patrol facing a wall", {"#######", "#@.1R#####", "#....|..X", "#....#..#", "#########"},
         "(4, 1): the patrol faces (5, 1), which is not open floor"},
        {"patrol walking into a wall",
         {"#######", "#@R..#####", "#....|..X", "#....#..#", "#########"},
         "(2, 1): the patrol stops at (4, 1), where the way on is closed; an arrow"},
        {"dog at a door", {"#######", "#@.1.#####", "#h...|..X", "#....#..#", "#########"},
         "(1, 2): the patrol stops at (4, 2), where the way on is closed (dogs do not open doors)"},
        {"push-wall with nowhere to go",
         {"#######", "#@.1.*#####", "#....|..X", "#....#..#", "#########"},
         "(5, 1): the push-wall cannot be pushed"},
        {"object in a wall", {"#######", "#@.1.####!", "#....|..X", "#....#..#", "#########"},
         "(9, 1): object code 43 stands on plane-0 code 1"},
    };
    for (const auto& c : cases) {
        // One fault can bring others with it: a gold key behind its own gold door also cuts off
        // the switch beyond that door. Each case therefore looks for its message among all of them
        // instead of comparing the whole list.
        std::string all = Joined(hlv::CheckLevel(Parse(MapText(c.drawing))));
        EXPECT_NE(all.find(c.message), std::string::npos) << c.what << ": got\n" << all;
    }
}

TEST(CheckLevel, CodesTheLevelSetUpDoesNotKnowAreFaults) {
    // The codes are written straight into the planes of a level that parses, each on a tile of its
    // own, so the four faults do not hide one another. All four tiles are open floor in kGood.
    Level level = Parse(MapText(kGood));
    level.planes[0][3 * 64 + 2] = 70;   // neither wall, door nor floor
    level.planes[1][3 * 64 + 3] = 80;   // an object code that places nothing
    level.planes[1][3 * 64 + 4] = 135;  // standing dog
    level.planes[0][2 * 64 + 7] = 107;  // secret-exit floor before the switch
    std::string all = Joined(hlv::CheckLevel(level));
    EXPECT_NE(all.find("(2, 3): plane-0 code 70 is none of"), std::string::npos) << all;
    EXPECT_NE(all.find("(3, 3): object code 80 places nothing"), std::string::npos) << all;
    EXPECT_NE(all.find("(4, 3): object code 135: a standing dog"), std::string::npos) << all;
    EXPECT_NE(all.find("(7, 2): floor code 107 before the elevator switch"), std::string::npos)
        << all;
}

// Reaching a key has to reopen the search. In the first map the gold key at (3, 1) opens the door
// at (5, 2), behind it the silver key at (7, 2) opens the one at (8, 2), and just then the switch
// at (10, 2) comes within reach.
TEST(CheckLevel, KeysCountOnceReachedAndBossesCarryTheGoldKey) {
    // Silver key behind the gold door, gold key beyond nothing: both doors open in turn.
    EXPECT_EQ(Joined(hlv::CheckLevel(Parse(MapText(
                  {"##########", "#@.K.#####", "#....Y.kZ.X", "#....#####", "##########"})))),
              "");
    // The gold key only comes from the boss, who stands in the first room.
    EXPECT_EQ(Joined(hlv::CheckLevel(Parse(MapText(
                  {"#######", "#@.B.#####", "#....Y..X", "#....#..#", "#########"})))),
              "");
}

// The wall travels two tiles unless the tile after the first is blocked; a room that opens
// only from the first tile is then shut.
TEST(CheckLevel, PushWallStopsAfterOneTileWhenTheSecondIsBlocked) {
    // Pushed east from (3, 1), the wall at (4, 1) comes to rest on (6, 1) and frees (4, 1) and (5,
    // 1). From there the way leads south through (5, 2) to the cross at (5, 3).
    const std::vector<std::string> twoTiles = {
        "########",
        "#@..*..#",
        "#...X.##",
        "#...#1##",
        "########",
    };
    auto oneTile = twoTiles;
    // With (6, 1) solid the wall stops on (5, 1), the one tile that leads south, and so shuts off
    // the cross.
    oneTile[1][6] = '#';  // blocks the second tile
    EXPECT_EQ(Joined(hlv::CheckLevel(Parse(MapText(twoTiles)))).find("cannot"),
              std::string::npos);
    std::string all = Joined(hlv::CheckLevel(Parse(MapText(oneTile))));
    EXPECT_NE(all.find("(5, 3): treasure (object code 52) cannot be reached"), std::string::npos)
        << all;
}

// The counts follow the skill gates of the level set-up and the worth of each item; the
// picture rings exactly what the checker cannot reach.
TEST(CountLevel, SkillsItemsAndSecretsAreCountedAsTheGameSpawnsThem) {
    const std::string extra =
        "  s  area 147 guard, skill 2 and 3\n"
        "  q  area 180 guard, skill 3\n"
        "  m  area 234 mutant, skill 2 and 3\n"
        "  f  area 47  food\n"
        "  +  area 48  first aid\n"
        "  H  area 56  full heal\n"
        "  5  area 72  box of 25\n"
        "  M  area 50  machine gun\n";
    // The first row holds the enemies, the second seven items, the third the push-wall, the door
    // and the switch. The expected numbers below are sums over these rows, so a change to the
    // drawing changes them too.
    Level level = Parse(MapText({"#########", "#@GsqmB.#", "#f+H5Mi1#", "#....*..|.X",
                                 "#########"},
                                extra));
    hlv::LevelCounts n = hlv::CountLevel(level);
    EXPECT_EQ(n.enemies[0], 2);  // the guard and the boss
    // Skill 2 adds 's' and 'm' to the guard and the boss; skill 3 also adds 'q', which makes five.
    EXPECT_EQ(n.enemies[1], 4);
    EXPECT_EQ(n.enemies[2], 5);
    EXPECT_EQ(n.secrets, 1);
    EXPECT_EQ(n.treasure, 2);  // the cross and the full heal
    EXPECT_EQ(n.health, 3);
    EXPECT_EQ(n.healthPoints, 10 + 25 + 99);
    EXPECT_EQ(n.ammunition, 4);
    // Rounds from the full heal, the box, the machine gun and the clip, 64 in all. The full heal
    // counts three times over: as treasure, as health and as ammunition.
    EXPECT_EQ(n.rounds, 25 + 25 + 6 + 8);
    EXPECT_EQ(n.doors, 1);

    hlv::DataSet data;
    // Just slot 3 is filled, and the report has to skip the empty slots and keep the real slot
    // number instead of counting lines from 0.
    data.levels[3] = level;
    auto lines = hlv::LevelCountReport(data);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "level 3 (fixture): enemies 2/4/5 at skills 1/2/3, 1 secrets, 2 treasures, "
                        "health 3 items (134 points), ammunition 4 items (64 rounds), 1 doors, 7 statics");
}

TEST(DrawLevel, RingsWhatCannotBeReached) {
    // The crown sits behind a wall with no way in.
    Level level = Parse(MapText({"#######", "#@.1.#####", "#....|..X", "#....#..#", "#########",
                                 "###4#####"}));
    std::vector<int> lost = hlv::UnreachableTiles(level);
    // Tiles are reported as y * 64 + x, here 323. The list must hold the crown's tile and nothing
    // else: solid wall that nobody can enter is not a loss.
    ASSERT_EQ(lost, std::vector<int>{5 * 64 + 3});
    const int scale = 12;
    hlv::LevelPicture picture = hlv::DrawLevel(level, {}, scale);
    ASSERT_GE(picture.width, 64 * scale);
    ASSERT_GE(picture.height, 64 * scale);
    auto red = [&](int x, int y) {
        // Four bytes per pixel, rows of picture.width pixels. The width may exceed 64 * scale, so
        // the stride must come from the picture and not from the scale.
        const uint8_t* p = &picture.rgba[(size_t(y) * picture.width + x) * 4];
        return p[0] == 255 && p[1] == 0 && p[2] == 0;
    };
    auto ringed = [&](int tx, int ty) {
        int n = 0;
        // Counts pure red pixels in the tile's square and two pixels around it, since a ring may
        // overlap the edge. For (3, 5) at scale 12 that is x 34 to 49 and y 58 to 73, well apart
        // from the cross's window at y 10 to 25. The tile must not lie on the border, or the
        // indexes leave the picture.
        for (int y = ty * scale - 2; y < (ty + 1) * scale + 2; ++y)
            for (int x = tx * scale - 2; x < (tx + 1) * scale + 2; ++x) n += red(x, y);
        return n;
    };
    EXPECT_GT(ringed(3, 5), 10) << "the crown out of reach";
    EXPECT_EQ(ringed(3, 1), 0) << "the cross is reachable";
}

TEST(CheckLevels, DataSetRulesAndSlotPrefixes) {
    hlv::DataSet data;
    data.levels[0] = Parse(MapText(kGood));
    // Both codes go on plain floor of the west room, at (2, 3) and (3, 3). Slot 1 stays empty, so
    // the same run must also report it as missing.
    data.levels[0]->planes[1][3 * 64 + 2] = 99;  // victory tile
    data.levels[0]->planes[1][3 * 64 + 3] = 74;  // relic
    std::string all = Joined(hlv::CheckLevels(data));
    EXPECT_NE(all.find("level 0 (fixture): (2, 3): victory tile"), std::string::npos) << all;
    EXPECT_NE(all.find("level 0 (fixture): (3, 3): relic"), std::string::npos) << all;
    EXPECT_NE(all.find("level 1: missing"), std::string::npos) << all;
}

TEST(AddLevels, MissingOrBrokenMapsStopTheBuildWithEveryFault) {
    TempDir dir("levels");
    std::string maps = dir.path() + "/halvard/maps";
    ASSERT_EQ(std::system(("mkdir -p " + maps).c_str()), 0);
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the child process reads it. Level 0 gets no file at all, which gives the two kinds of
    // fault at once.
    std::ofstream(maps + "/level1.map") << "name: broken\nlegend:\n  # 1 0\nmap:\n###\n";
    // AddLevels ends its process with status 1 when a map is bad, so it runs in a child whose
    // output and exit status can be examined. Both faults must show in that one output: the first
    // must not hide the second.
    ProcessResult r = RunInChild([&] {
        hlv::DataSet data;
        hlv::AddLevels(data, dir.path());
    });
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.output.find("level1.map:4: the map has 1 rows, it needs 64"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("level0.map: cannot open the map of level 0"), std::string::npos)
        << r.output;
}

// The shipped levels: they load, keep every rule, and hold what each level is meant to teach.
class ShippedLevels : public ::testing::Test {
protected:
    // Googletest builds a new fixture object for each test, so a test may change `data` without
    // affecting the next. A shipped map that does not load ends the whole test program here, as
    // the test above shows.
    void SetUp() override { hlv::AddLevels(data, std::string(BRAKMOR_SOURCE_DIR) + "/assets"); }
    // All 4096 object codes of a level, so count(c) tells how many tiles carry code c. The slot
    // must be filled, which is why the tests assert on it before they call this.
    std::multiset<uint16_t> Objects(int slot) const {
        return {data.levels[slot]->planes[1].begin(), data.levels[slot]->planes[1].end()};
    }
    std::multiset<uint16_t> Tiles(int slot) const {
        return {data.levels[slot]->planes[0].begin(), data.levels[slot]->planes[0].end()};
    }
    hlv::DataSet data;
};

TEST_F(ShippedLevels, PassEveryCheck) {
    ASSERT_TRUE(data.levels[0] && data.levels[1]);
    EXPECT_EQ(Joined(hlv::CheckLevels(data)), "");
}

TEST_F(ShippedLevels, FirstLevelTeachesTheBasics) {
    ASSERT_TRUE(data.levels[0]);
    auto objects = Objects(0);
    auto tiles = Tiles(0);
    auto any = [&](std::initializer_list<uint16_t> codes) {
        for (uint16_t c : codes)
            if (objects.count(c)) return true;
        return false;
    };
    EXPECT_EQ(objects.count(43), 1u) << "gold key";
    EXPECT_EQ(objects.count(44), 1u) << "silver key";
    // Doors have one code per direction of passage, and either will do: the sum is non-zero when
    // at least one of them occurs.
    EXPECT_TRUE(tiles.count(92) + tiles.count(93)) << "gold door";
    EXPECT_TRUE(tiles.count(94) + tiles.count(95)) << "silver door";
    EXPECT_TRUE(tiles.count(100) + tiles.count(101)) << "lift door";
    EXPECT_GE(objects.count(98), 2u) << "push-walls";
    for (uint16_t c : {47, 48, 49, 50, 52, 53, 54, 55, 124}) EXPECT_TRUE(objects.count(c)) << c;
    EXPECT_TRUE(any({23, 27, 32, 37, 42})) << "walk-through decoration";
    EXPECT_TRUE(any({24, 25, 26, 28, 36})) << "solid decoration";
    EXPECT_TRUE(any({108, 109, 110, 111})) << "standing guard";
    EXPECT_TRUE(any({112, 113, 114, 115})) << "patrolling guard";
    EXPECT_TRUE(any({116, 117, 118, 119})) << "officer";
    EXPECT_TRUE(any({138, 139, 140, 141})) << "dog";
    EXPECT_TRUE(any({144, 145, 146, 147, 152, 153, 154, 155})) << "skill 2 enemy";
    EXPECT_TRUE(any({180, 181, 182, 183, 188, 189, 190, 191})) << "skill 3 enemy";
    EXPECT_TRUE(tiles.count(hlv::kAmbushCode)) << "ambush";
    // These are object codes from plane 1. The same numbers in plane 0 are doors, so it matters
    // that `objects` and not `tiles` is searched here.
    EXPECT_TRUE(any({90, 92, 94, 96})) << "patrol arrows";
}

TEST_F(ShippedLevels, SecondLevelRaisesTheStakes) {
    ASSERT_TRUE(data.levels[1]);
    auto objects = Objects(1);
    auto count = [&](uint16_t first, uint16_t last) {
        size_t n = 0;
        // Both ends of the range are included, so 126 to 133 covers eight codes.
        for (uint16_t c = first; c <= last; ++c) n += objects.count(c);
        return n;
    };
    EXPECT_GE(count(126, 133), 3u) << "SS";
    EXPECT_GE(count(216, 223), 2u) << "mutants";
    EXPECT_EQ(objects.count(106), 1u) << "spectre";
    for (uint16_t c : {51, 56, 72}) EXPECT_TRUE(objects.count(c)) << c;  // chain gun, heal, 25
    EXPECT_EQ(objects.count(125), 1u) << "boss with the gold key";
    EXPECT_EQ(objects.count(43), 0u) << "the gold key comes from the boss only";
}

// Without the boss nobody brings the gold key, and the lift stays shut.
TEST_F(ShippedLevels, SecondLevelExitNeedsTheBossKey) {
    ASSERT_TRUE(data.levels[1]);
    // Works on a copy, so that the loaded level keeps its boss.
    Level level = *data.levels[1];
    for (auto& c : level.planes[1])
        if (c == 125) c = 0;
    std::string all = Joined(hlv::CheckLevel(level));
    EXPECT_NE(all.find("no elevator switch can be reached"), std::string::npos) << all;
}

#ifdef HLVKIT_BIN
// `hlvkit check` on a data set whose first level lost its gold key: everything behind the gold
// door (the chapel's chalice among it), and the way out, is reported with the level and the
// tile.
TEST_F(ShippedLevels, ToolkitCheckReportsABrokenLevel) {
    // Changes the loaded data itself, because the whole data set has to be written out for the
    // program to read.
    for (auto& c : data.levels[0]->planes[1])
        if (c == 43) c = 0;
    hlv::FillPlaceholders(data);  // the other files must parse for the content checks to run
    TempDir dir("levels-check");
    std::string error;
    ASSERT_TRUE(hlv::WriteDataSet(data, dir.path(), &error)) << error;
    ProcessResult r = RunProcess({HLVKIT_BIN, "check", dir.path()});
    EXPECT_EQ(r.exitStatus, 1);
    // Names the level title and the chalice's tile as they stand in level0.map, so renaming that
    // level or moving the treasure means changing this text as well.
    EXPECT_NE(r.output.find("levels: level 0 (The Gatehouse): (50, 9): treasure (object code 53) cannot be reached"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("levels: level 0 (The Gatehouse): no elevator switch can be reached"),
              std::string::npos)
        << r.output;
    // Damage to level 0 must not be reported against level 1, whose gold key comes from its own
    // boss.
    EXPECT_EQ(r.output.find("levels: level 1"), std::string::npos) << r.output;
}
#endif

// The game's own level set-up takes both levels: every door and push-wall counted, and each
// push-wall, pushed by the game from where the player stands, comes to rest where the map
// means it to: two tiles on, or one when the tile after is blocked.
TEST_F(ShippedLevels, GameMovesEachPushWallWhereTheMapMeansIt) {
    struct Push {
        int slot, x, y;
        controldir_t dir;
        int restx, resty;
    };
    // Each entry gives the slot, the wall's tile, the push direction and the tile where the wall
    // must rest, so moving a push-wall in a shipped map calls for a change here.
    const Push pushes[] = {
        {0, 7, 27, di_west, 5, 27},    // the vault: two tiles
        {0, 52, 43, di_south, 52, 44},  // the hidden store: stops in its pocket
        {1, 4, 35, di_west, 2, 35},
        {1, 43, 27, di_east, 45, 27},
        {1, 25, 18, di_west, 24, 18},  // the hidden stair
    };
    PL_UseVirtualClock();
    PL_CallsGuard<objectspawns_t> spawns{objectspawns, defaultobjectspawns};
    spawns->player = PlaceTestPlayer;
    for (const Push& p : pushes) {
        SCOPED_TRACE("level " + std::to_string(p.slot) + " push-wall at " + std::to_string(p.x) +
                     ", " + std::to_string(p.y));
        const Level& level = *data.levels[p.slot];
        TestMap map;
        map.plane0 = level.planes[0];
        map.plane1 = level.planes[1];
        // The level is set up afresh for each push, so no wall moved earlier stands in the way of
        // the next.
        LoadTestMap(map, 3);
        int doors = 0, secrets = 0;
        for (int i = 0; i < 4096; ++i) {
            doors += level.planes[0][i] >= 90 && level.planes[0][i] <= 101;
            secrets += level.planes[1][i] == hlv::kPushWallCode;
        }
        EXPECT_EQ(doornum, doors);
        // The unary plus hands the macro a plain promoted value instead of the field itself, as
        // EXPECT_EQ takes its arguments by reference.
        EXPECT_EQ(+progress.secretsum, secrets);

        // The game grid is indexed column first, unlike the planes. The value is kept before the
        // push so that the same wall can be recognised at its resting place; a zero would make
        // that check meaningless.
        const uint8_t wall = tilegrid[p.x][p.y];
        ASSERT_NE(wall, 0);
        // Puts the player at the centre of the tile on the side the push comes from, in 16.16
        // fixed point. For the wall at (7, 27) pushed west, dx is -1, so x is (8 << 16) + 0x8000,
        // or 8.5 tiles.
        MoveTestPlayer(((p.x - dirs[p.dir].dx) << 16) + 0x8000, ((p.y - dirs[p.dir].dy) << 16) + 0x8000);
        PushWall(p.x, p.y, p.dir);
        ASSERT_NE(pwallstate, 0) << "the game refused the push";
        frametics = 4;
        // The cap of 100 steps turns a wall that never comes to rest into a failure below instead
        // of an endless loop.
        for (int f = 0; f < 100 && pwallstate; ++f) MovePWalls();
        EXPECT_EQ(pwallstate, 0);
        EXPECT_EQ(tilegrid[p.restx][p.resty], wall);
        EXPECT_EQ(tilegrid[p.x][p.y], 0) << "the push-wall's own tile is open";
    }
}

// Both push-wall behaviours occur: one wall slides two tiles, another stops after one.
TEST_F(ShippedLevels, FirstLevelHasBothKindsOfPushWall) {
    ASSERT_TRUE(data.levels[0]);
    const auto& p0 = data.levels[0]->planes[0];
    const auto& p1 = data.levels[0]->planes[1];
    // Only area codes count as floor, so a door beside or beyond a push-wall blocks it in this
    // test.
    auto floor = [&](int x, int y) { return p0[y * 64 + x] >= hlv::kFirstAreaCode; };
    int slides = 0, stops = 0;
    const int step[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    for (int i = 0; i < 4096; ++i) {
        if (p1[i] != hlv::kPushWallCode) continue;
        int x = i % 64, y = i / 64;
        for (auto& s : step) {
            // The pusher needs floor on the near side and the wall needs it on the far side; the
            // tile after that decides the kind. At (52, 43) pushed south, (52, 44) is floor and
            // (52, 45) is not, so it counts as a stop. A wall that can be pushed in several
            // directions is counted once for each.
            if (!floor(x - s[0], y - s[1]) || !floor(x + s[0], y + s[1])) continue;
            (floor(x + 2 * s[0], y + 2 * s[1]) ? slides : stops)++;
        }
    }
    EXPECT_GE(slides, 1);
    EXPECT_GE(stops, 1);
}

}  // namespace
