// Level rules and the reachability proof. The proof plays the level the way a player could:
// walk everywhere the keys held so far allow, pick up every key on the way, push a push-wall
// that can be reached, and repeat from where the push was made until nothing changes.
#include <array>
#include <cstdio>
#include <map>
#include <set>

#include "halvard.h"
#include "levels.h"

namespace hlv {
namespace {

// Tests a level's wall and object planes against placement rules and size limits, proves what a
// player can reach, and counts what the level holds. CheckLevel and UnreachableTiles both run
// Check, one keeping the messages and the other the tile indices. Check copies the planes into a
// World, scans each tile once to validate it and mark solid objects and actors, follows the
// patrols, then plays on that copy, so the caller's level stays as it was. Classify is the shared
// reading of an object code, and the counts use it too. The scan must come first, because the
// patrol and push-wall steps depend on the marks it sets.
constexpr int kCells = kMapSize * kMapSize;
constexpr int kMaxDoors = 64;  // the game stops at the 65th; a level keeps below the limit
constexpr int kMaxStatics = 400;
constexpr int kMaxActors = 150;  // the player included

// clang-format off
enum class Stat : uint8_t {
    none, obstacle, gibs, alpo, firstaid, key1, key2, cross, chalice, bible, crown, clip,
    machinegun, chaingun, food, fullheal, clip25, relic
};
// clang-format on

// Kind of the static placed by plane-1 code 23 + i.
constexpr std::array<Stat, 52> kStaticKinds = {
    Stat::none,     Stat::obstacle, Stat::obstacle,   Stat::obstacle, Stat::none,
    Stat::obstacle, Stat::alpo,     Stat::obstacle,   Stat::obstacle, Stat::none,
    Stat::obstacle, Stat::obstacle, Stat::obstacle,   Stat::obstacle, Stat::none,
    Stat::obstacle, Stat::obstacle, Stat::obstacle,   Stat::obstacle, Stat::none,
    Stat::key1,     Stat::key2,     Stat::obstacle,   Stat::none,     Stat::food,
    Stat::firstaid, Stat::clip,     Stat::machinegun, Stat::chaingun, Stat::cross,
    Stat::chalice,  Stat::bible,    Stat::crown,      Stat::fullheal, Stat::gibs,
    Stat::obstacle, Stat::obstacle, Stat::obstacle,   Stat::gibs,     Stat::obstacle,
    Stat::none,     Stat::none,     Stat::none,       Stat::none,     Stat::obstacle,
    Stat::obstacle, Stat::obstacle, Stat::none,       Stat::obstacle, Stat::clip25,
    Stat::obstacle, Stat::relic,
};
// Index 0 of kStaticKinds belongs to this code, so code 43 gives index 20, key1, and code 74 gives
// index 51, the relic. Code must be range-checked before it is used as an index, since the array
// access itself checks nothing.
constexpr uint16_t kFirstStaticCode = 23;
constexpr uint16_t kRelicCode = kFirstStaticCode + 51;

// clang-format off
enum class Obj : uint8_t {
    nothing, unused, player, statik, pushwall, victory, arrow, enemy, standingDog, deadGuard,
    boss, keyBoss, spectre
};
// clang-format on

struct ObjectInfo {
    Obj kind = Obj::nothing;
    // Set for the whole range 134..141 after skill copies are folded back; PatrolStop uses it to
    // let doors block the way.
    bool dog = false;
    int dir = 0;  // map direction 0 east, 1 north, 2 west, 3 south (player: its own order)
    bool patrol = false;
};

// What a plane-1 code places, following the object-plane scan of the level set-up.
ObjectInfo Classify(uint16_t c)
{
    // The soldier groups of four (one per map direction) of the skill-0 codes; the skill-gated
    // codes are copies of them.
    struct Group {
        int first;
        Obj kind;
        bool patrol;
    };
    static constexpr Group kGroups[] = {
        {108, Obj::enemy, false},       {112, Obj::enemy, true},  // guard
        {116, Obj::enemy, false},       {120, Obj::enemy, true},  // officer
        {126, Obj::enemy, false},       {130, Obj::enemy, true},  // SS
        {134, Obj::standingDog, false}, {138, Obj::enemy, true},  // dog
        {216, Obj::enemy, false},       {220, Obj::enemy, true},  // mutant
    };
    // Looks up a skill-0 code. The offset within its group of four is the direction: 114 is 112 +
    // 2, a patrolling guard facing west. A code between the groups gives a default ObjectInfo,
    // whose kind is nothing.
    auto soldier = [](int code) -> ObjectInfo {
        for (const Group& g : kGroups)
            if (code >= g.first && code < g.first + 4)
                return {g.kind, code >= 134 && code <= 141, code - g.first, g.patrol};
        return {};
    };
    if (c == 0)
        return {};
    // The offset here is the player's own facing order, not an index into kStep; this file reads
    // only the kind for a player.
    if (c >= 19 && c <= 22)
        return {Obj::player, false, c - 19, false};
    if (c >= kFirstStaticCode && c <= kRelicCode)
        return {Obj::statik, false, 0, false};
    if (c >= kFirstArrowCode && c <= kFirstArrowCode + 7)
        return {Obj::arrow, false, c - kFirstArrowCode, false};
    if (c == kPushWallCode)
        return {Obj::pushwall, false, 0, false};
    if (c == kVictoryTileCode)
        return {Obj::victory, false, 0, false};
    if (c == 106)
        return {Obj::spectre, false, 0, false};
    if (c == 107)
        return {Obj::boss, false, 0, false};
    // The single codes 124 and 125 lie inside the 108..141 range tested further down but in no
    // group. They have to be caught before it, or soldier would return nothing for them and they
    // would vanish from the checks.
    if (c == 124)
        return {Obj::deadGuard, false, 0, false};
    if (c == 125 || c == 142 || c == 143 || c == 161)
        return {Obj::keyBoss, false, 0, false};
    if (c >= 108 && c <= 141)
        return soldier(c);
    // Skill copies are shifted down to their skill-0 code: 148 - 36 = 112, a guard patrolling
    // east. The skill itself is dropped here; EnemySkill works it out from the original code.
    if ((c >= 144 && c <= 159) || (c >= 162 && c <= 177))
        return soldier(c - 36);
    if ((c >= 180 && c <= 195) || (c >= 198 && c <= 213))
        return soldier(c - 72);
    if (c >= 216 && c <= 223)
        return soldier(c);
    if (c >= 234 && c <= 241)
        return soldier(c - 18);
    if (c >= 252 && c <= 259)
        return soldier(c - 36);
    // Distinct from nothing, which code 0 gives: the scan reports an unused code and passes
    // silently over an empty tile.
    return {Obj::unused, false, 0, false};
}

bool IsWall(uint16_t c)
{
    return c >= 1 && c <= 63;
}
bool IsDoor(uint16_t c)
{
    return c >= kFirstDoorCode && c <= kLastDoorCode;
}
bool IsFloor(uint16_t c)
{
    return c >= kAmbushCode && c <= kLastAreaCode;
}
// Door codes come in pairs, one per panel direction, so halving the offset drops the direction: 92
// and 93 both give lock 1. The caller must have tested IsDoor first.
int DoorLock(uint16_t c)
{
    return (c - kFirstDoorCode) / 2;
}  // 0 normal, 1..4 keys, 5 lift

bool IsTreasure(Stat s)
{
    return s == Stat::cross || s == Stat::chalice || s == Stat::bible || s == Stat::crown ||
           s == Stat::fullheal;
}

std::string At(int x, int y)
{
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// Collects messages, at most a few per rule so that a garbled plane stays readable.
class Report {
public:
    void add(const std::string& rule, const std::string& text)
    {
        // The rule text is both the counter's key and the label of the closing summary line, so
        // messages meant to share one limit must pass the same string.
        int& n = perRule_[rule];
        if (++n <= kPerRule)
            messages_.push_back(text);
    }
    // With 11 faults under one rule, 8 messages stand and a line saying 3 more is added. The
    // summaries follow all the single messages, in alphabetical order of the rules. The list is
    // moved out, so a Report is finished once, as the last thing done with it.
    std::vector<std::string> finish()
    {
        for (const auto& [rule, n] : perRule_)
            if (n > kPerRule)
                messages_.push_back("... and " + std::to_string(n - kPerRule) + " more: " + rule);
        return std::move(messages_);
    }

private:
    static constexpr int kPerRule = 8;
    std::map<std::string, int> perRule_;
    std::vector<std::string> messages_;
};

const int kStep[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};  // east, north, west, south
// Steps of the eight walking directions: east, north-east, north, ... south-east.
const int kWalk[8][2] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// The working copy of a level. The play-through moves walls in p0 and clears used markers in p1;
// the two flag arrays are filled by the scan and stay fixed after it. All four arrays use the
// index y * kMapSize + x.
struct World {
    std::array<uint16_t, kCells> p0{};
    std::array<uint16_t, kCells> p1{};
    std::array<bool, kCells> occupied{};  // an enemy or corpse starts here
    std::array<bool, kCells> solidStatic{};
};

bool Inside(int x, int y)
{
    return x >= 0 && y >= 0 && x < kMapSize && y < kMapSize;
}

// Could a player stand on the tile (doors count as passable once the key is held)?
bool Walkable(const World& w, int i, unsigned keys)
{
    uint16_t c = w.p0[i];
    if (IsFloor(c))
        return !w.solidStatic[i];
    if (IsDoor(c)) {
        int lock = DoorLock(c);
        return lock == 0 || lock == 5 || (lock <= 4 && (keys >> (lock - 1) & 1));
    }
    return false;
}

// Would the game let a moving wall into the tile? Anything in `tileowner` stops it.
bool FreeForWall(const World& w, int x, int y)
{
    if (!Inside(x, y))
        return false;
    int i = y * kMapSize + x;
    return IsFloor(w.p0[i]) && !w.solidStatic[i] && !w.occupied[i];
}

// Follows a patrol along the arrows from the tile it claims at the start. Returns -1 when it
// comes round to a tile and heading it had before (it walks for ever), otherwise the tile
// where it stops because the way on is closed: walls, solid objects, and for dogs (which
// never open doors) doors too.
int PatrolStop(const World& w, int start, int mapDir, bool dog)
{
    auto open = [&](int x, int y, bool doorsBlock) {
        if (!Inside(x, y))
            return false;
        int i = y * kMapSize + x;
        if (IsDoor(w.p0[i]))
            return !doorsBlock;
        return IsFloor(w.p0[i]) && !w.solidStatic[i];
    };
    // Map directions count quarter turns and kWalk eighths, so north, 1, becomes heading 2. The
    // walk begins one tile ahead, which the caller must already have found to be inside the map
    // and open floor; it is not tested again here.
    int heading = 2 * mapDir;
    int x = start % kMapSize + kWalk[heading][0], y = start / kMapSize + kWalk[heading][1];
    std::vector<uint8_t> seen(kCells, 0);  // one bit per heading
    for (;;) {
        int i = y * kMapSize + x;
        // The arrow is read on arrival, before the next step is chosen, so it can turn a patrol
        // away from a wall directly ahead. Arrow codes count in kWalk order and serve as the
        // heading without conversion.
        uint16_t o = w.p1[i];
        if (o >= kFirstArrowCode && o < kFirstArrowCode + 8)
            heading = o - kFirstArrowCode;
        // Tile and heading together decide the rest of the route, so meeting the same pair again
        // proves a loop. A tile alone would not: a patrol may cross its own path in another
        // direction. With eight headings per tile the pairs are finite, so the loop ends.
        if (seen[i] >> heading & 1)
            return -1;
        seen[i] |= uint8_t(1 << heading);
        // Going north-east from (5, 5) needs (6, 4) and also both tiles beside the corner, (6, 5)
        // and (5, 4). Other actors are not considered; only the map and solid objects close the
        // way.
        int nx = x + kWalk[heading][0], ny = y + kWalk[heading][1];
        if (heading % 2 == 0 ? !open(nx, ny, dog)
                             : !open(nx, ny, true) || !open(nx, y, true) || !open(x, ny, true))
            return i;  // a diagonal step is stopped by any door, open or not, and by corners
        x = nx;
        y = ny;
    }
}

// Flood fill over the four straight neighbours, so a diagonal gap between two walls does not count
// as a way through. A tile is marked when it is put on the stack, which keeps it from being
// stacked twice. The start is marked without a Walkable test.
std::vector<bool> Reach(const World& w, int start, unsigned keys)
{
    std::vector<bool> seen(kCells, false);
    std::vector<int> stack{start};
    seen[start] = true;
    while (!stack.empty()) {
        int i = stack.back();
        stack.pop_back();
        int x = i % kMapSize, y = i / kMapSize;
        for (auto& s : kStep) {
            int nx = x + s[0], ny = y + s[1];
            if (!Inside(nx, ny))
                continue;
            int j = ny * kMapSize + nx;
            if (!seen[j] && Walkable(w, j, keys)) {
                seen[j] = true;
                stack.push_back(j);
            }
        }
    }
    return seen;
}

// The checks of CheckLevel; `unreachable`, when given, gets the tiles of every item, enemy
// and push-wall the play-through did not reach.
std::vector<std::string> Check(const Level& level, std::vector<int>* unreachable)
{
    Report report;
    // Later code indexes both planes with fixed 64 x 64 offsets and copies them into fixed arrays,
    // so a plane of another size has to end the check here.
    if (level.planes[0].size() != size_t(kCells) || level.planes[1].size() != size_t(kCells)) {
        report.add("size", "planes 0 and 1 must hold 64 x 64 codes");
        return report.finish();
    }
    World w;
    std::copy(level.planes[0].begin(), level.planes[0].end(), w.p0.begin());
    std::copy(level.planes[1].begin(), level.planes[1].end(), w.p1.begin());

    int doors = 0, statics = 0, actors = 0, starts = 0, switches = 0, start = -1;
    for (int y = 0; y < kMapSize; ++y) {
        for (int x = 0; x < kMapSize; ++x) {
            int i = y * kMapSize + x;
            uint16_t c = w.p0[i];
            bool border = x == 0 || y == 0 || x == kMapSize - 1 || y == kMapSize - 1;
            // The object on such a tile is skipped as well, since there is no telling whether it
            // stands on floor; one bad code therefore gives one message.
            if (!IsWall(c) && !IsDoor(c) && !IsFloor(c)) {
                report.add("bad plane-0 codes",
                           At(x, y) + ": plane-0 code " + std::to_string(c) +
                               " is none of wall 1..63, door 90..101, ambush 106, floor 107..143");
                continue;
            }
            if (border && !IsWall(c)) {
                report.add("open border",
                           At(x, y) + ": the border must be wall, found code " + std::to_string(c));
            }
            if (IsDoor(c)) {
                ++doors;
                // An even door code has its jambs to the north and south. (jx, jy) is the step
                // along the panel, and swapping the two gives the step along the passage: for code
                // 90 that is (0, 1) for the jambs and (1, 0) for the floor sides.
                bool vertical = c % 2 == 0;
                // The panel runs between two jamb walls; the passage crosses it.
                int jx = vertical ? 0 : 1, jy = vertical ? 1 : 0;
                auto code = [&](int ax, int ay) -> uint16_t {
                    // Outside the map the code reads as 0, neither wall nor floor, so a door on
                    // the edge fails the neighbour tests without reading past the array.
                    return Inside(ax, ay) ? w.p0[ay * kMapSize + ax] : 0;
                };
                if (!IsWall(code(x - jx, y - jy)) || !IsWall(code(x + jx, y + jy)))
                    report.add("door jambs",
                               At(x, y) + ": door needs walls on both ends of its panel (" +
                                   std::string(vertical ? "north and south" : "west and east") +
                                   ")");
                if (!IsFloor(code(x - jy, y - jx)) || !IsFloor(code(x + jy, y + jx)))
                    report.add("door sides",
                               At(x, y) + ": door needs floor on both sides of its passage (" +
                                   std::string(vertical ? "west and east" : "north and south") +
                                   ")");
            }
            if (c == kAmbushCode) {
                bool floorNext = false;
                for (auto& s : kStep) {
                    int nx = x + s[0], ny = y + s[1];
                    // The comparison starts at the first area code, so a neighbouring ambush tile
                    // does not count: it has no area of its own to lend.
                    if (Inside(nx, ny) && w.p0[ny * kMapSize + nx] >= kFirstAreaCode)
                        floorNext = true;
                }
                if (!floorNext)
                    report.add(
                        "ambush",
                        At(x, y) + ": ambush floor has no floor neighbour to take its area from");
            }
            if (c == kElevatorSwitchCode) {
                ++switches;
                bool faced = false;
                // Only the tiles to the east and west are looked at, the sides from which the
                // switch can be used. The exit test after the play-through looks at the same two.
                for (int dx : {-1, 1}) {
                    if (!Inside(x + dx, y))
                        continue;
                    uint16_t f = w.p0[y * kMapSize + x + dx];
                    if (!IsFloor(f))
                        continue;
                    faced = true;
                    if (f == kSecretExitFloorCode)
                        report.add("secret exit", At(x + dx, y) +
                                                      ": floor code 107 before the elevator switch "
                                                      "makes it a secret exit");
                }
                if (!faced)
                    report.add("switch", At(x, y) +
                                             ": the elevator switch needs floor to its east or "
                                             "west (it cannot be used from north or south)");
            }

            uint16_t o = w.p1[i];
            ObjectInfo info = Classify(o);
            std::string what = At(x, y) + ": object code " + std::to_string(o);
            switch (info.kind) {
            case Obj::nothing: break;
            case Obj::unused: report.add("unused object codes", what + " places nothing"); break;
            case Obj::pushwall:
                if (!IsWall(c) || border)
                    report.add("push-wall",
                               what + ": a push-wall marker belongs on an inner wall tile");
                break;
            case Obj::standingDog:
                report.add("standing dog", what +
                                               ": a standing dog is not an enemy the game makes; "
                                               "use a patrolling dog (138..141)");
                break;
            default:
                // Objects off the floor are reported but not counted or marked. A player start on
                // a wall therefore also leads to the message about the number of starts.
                if (!IsFloor(c)) {
                    report.add("object off floor", what + " stands on plane-0 code " +
                                                       std::to_string(c) + ", not on floor");
                    break;
                }
                if (info.kind == Obj::player) {
                    ++starts;
                    start = i;
                } else if (info.kind == Obj::statik) {
                    ++statics;
                    // Every static counts toward the limit, but only obstacles close a tile to the
                    // player, patrols and moving walls.
                    if (kStaticKinds[o - kFirstStaticCode] == Stat::obstacle)
                        w.solidStatic[i] = true;
                } else if (info.kind != Obj::arrow && info.kind != Obj::victory) {
                    // Bosses, spectres and corpses land here as well as soldiers, and the copies
                    // for all skills are counted together. One is added for the player at the
                    // limit, so 149 passes and 150 is reported.
                    ++actors;
                    w.occupied[i] = true;
                }
                break;
            }
        }
    }
    if (doors >= kMaxDoors)
        report.add("doors", std::to_string(doors) + " doors: a level holds at most 63");
    if (statics >= kMaxStatics)
        report.add("statics",
                   std::to_string(statics) + " static objects: a level holds at most 399");
    if (actors + 1 > kMaxActors)
        report.add("actors",
                   std::to_string(actors) +
                       " enemies at the hardest skill: with the player at most 150 actors");
    if (switches == 0)
        report.add("switch", "no elevator switch (wall code 21): the level cannot be completed");
    if (starts != 1) {
        report.add("player start", std::to_string(starts) +
                                       " player starts (codes 19..22); a level has exactly one");
        // Without a start there is nowhere to play from, so the proof is left out. With several
        // starts the check goes on from the last one in scan order.
        if (starts == 0)
            return report.finish();
    }

    // Patrols claim the tile ahead at once, so it must be open floor.
    for (int i = 0; i < kCells; ++i) {
        ObjectInfo info = Classify(w.p1[i]);
        // Patrols are followed before any wall is pushed, so their routes are judged on the level
        // as drawn. Those standing off floor were reported by the scan.
        if (info.kind != Obj::enemy || !info.patrol || !IsFloor(w.p0[i]))
            continue;
        int x = i % kMapSize + kStep[info.dir][0], y = i / kMapSize + kStep[info.dir][1];
        if (!Inside(x, y) || !IsFloor(w.p0[y * kMapSize + x]) || w.solidStatic[y * kMapSize + x]) {
            report.add("patrol", At(i % kMapSize, i / kMapSize) + ": the patrol faces " + At(x, y) +
                                     ", which is not open floor");
            continue;
        }
        int stop = PatrolStop(w, i, info.dir, info.dog);
        if (stop >= 0)
            report.add("patrol", At(i % kMapSize, i / kMapSize) + ": the patrol stops at " +
                                     At(stop % kMapSize, stop / kMapSize) +
                                     ", where the way on is closed" +
                                     (info.dog ? " (dogs do not open doors)" : "") +
                                     "; an arrow there would turn it");
    }

    // The play-through.
    unsigned keys = 0;
    int pos = start;
    std::vector<bool> ever(kCells, false), reach;
    std::set<int> pushed;
    // Each round floods from `pos`, then either gains a key or makes one push, and starts again.
    // Keys are only ever added and each push uses up a marker, so the loop must end.
    for (;;) {
        // `reach` is the ground open from the present position, while `ever` gathers the ground of
        // every round. An item reached before a push shut the way behind the player still counts
        // as reached.
        reach = Reach(w, pos, keys);
        unsigned found = keys;
        for (int i = 0; i < kCells; ++i) {
            if (!reach[i])
                continue;
            ever[i] = true;
            ObjectInfo info = Classify(w.p1[i]);
            if (info.kind == Obj::keyBoss)
                found |= 1u;  // the boss drops the gold key
            if (info.kind == Obj::statik) {
                Stat s = kStaticKinds[w.p1[i] - kFirstStaticCode];
                if (s == Stat::key1)
                    found |= 1u;
                if (s == Stat::key2)
                    found |= 2u;
            }
        }
        // New keys may open doors, so the flood is repeated before any wall is moved. Pushes are
        // tried only when the keys bring nothing more.
        if (found != keys) {
            keys = found;
            continue;
        }
        bool moved = false;
        for (int i = 0; i < kCells && !moved; ++i) {
            if (w.p1[i] != kPushWallCode || !IsWall(w.p0[i]) || pushed.count(i))
                continue;
            int x = i % kMapSize, y = i / kMapSize;
            for (int d = 0; d < 4 && !moved; ++d) {
                // The player stands on the side opposite to the movement: to push a wall at (10,
                // 5) east, the player is at (9, 5) and the wall goes to (11, 5).
                int fx = x - kStep[d][0], fy = y - kStep[d][1];  // where the player stands
                if (!Inside(fx, fy) || !reach[fy * kMapSize + fx])
                    continue;
                int tx = x + kStep[d][0], ty = y + kStep[d][1];
                if (!FreeForWall(w, tx, ty))
                    continue;
                uint16_t wall = w.p0[i], area = w.p0[fy * kMapSize + fx];
                if (IsDoor(area))
                    continue;  // a push from a doorway is not worth modelling
                // The set remembers the original tile of the marker, which the closing pass
                // compares with the untouched level. Clearing the marker in the copy keeps the
                // tile from being tried again.
                pushed.insert(i);
                w.p1[i] = 0;
                // The wall goes two tiles if both are free, otherwise one. Pushed east from (10,
                // 5) it rests at (12, 5), and tiles 10 and 11 become floor with the player's area
                // code; with (12, 5) closed it rests at (11, 5). The wall code is written last, on
                // the resting tile only.
                w.p0[i] = area;
                int rest = ty * kMapSize + tx;
                if (FreeForWall(w, tx + kStep[d][0], ty + kStep[d][1])) {
                    w.p0[rest] = area;
                    rest = (ty + kStep[d][1]) * kMapSize + tx + kStep[d][0];
                }
                w.p0[rest] = wall;
                // The next flood starts where the player stood to push, because the moved wall may
                // have cut that place off from the original start.
                pos = fy * kMapSize + fx;
                moved = true;
            }
        }
        if (!moved)
            break;
    }

    for (int i = 0; i < kCells; ++i) {
        int x = i % kMapSize, y = i / kMapSize;
        // Reads the caller's level and not the copy, in which used markers have been cleared and
        // walls moved.
        uint16_t o = level.planes[1][i];
        ObjectInfo info = Classify(o);
        auto lost = [&](const std::string& text) {
            report.add("unreachable", At(x, y) + ": " + text);
            // The message may be held back by the limit per rule, but the tile is recorded each
            // time. Indices come out in ascending order.
            if (unreachable)
                unreachable->push_back(i);
        };
        if (info.kind == Obj::pushwall && IsWall(level.planes[0][i]) && !pushed.count(i))
            lost("the push-wall cannot be pushed from where the player can go");
        // A push-wall's own tile is wall in the level, so it ends here after its test above and
        // cannot be listed twice.
        if (ever[i] || !IsFloor(level.planes[0][i]))
            continue;
        if (info.kind == Obj::statik) {
            Stat s = kStaticKinds[o - kFirstStaticCode];
            if (s == Stat::key1 || s == Stat::key2)
                lost("the " + std::string(s == Stat::key1 ? "gold" : "silver") +
                     " key cannot be reached");
            else if (IsTreasure(s))
                lost("treasure (object code " + std::to_string(o) + ") cannot be reached");
            else if (s != Stat::none && s != Stat::obstacle)
                lost("item (object code " + std::to_string(o) + ") cannot be reached");
        } else if (info.kind == Obj::enemy || info.kind == Obj::boss || info.kind == Obj::keyBoss ||
                   info.kind == Obj::spectre) {
            lost("enemy (object code " + std::to_string(o) + ") cannot be reached");
        }
    }
    bool exitReached = false;
    for (int i = 0; i < kCells; ++i) {
        if (w.p0[i] != kElevatorSwitchCode)
            continue;
        int x = i % kMapSize, y = i / kMapSize;
        // The switch is a wall and so is not in the flood itself; standing beside it is what
        // counts. The last `reach` is used, not `ever`, because the player has to get there after
        // the final push.
        for (int dx : {-1, 1})
            if (Inside(x + dx, y) && reach[y * kMapSize + x + dx])
                exitReached = true;
    }
    if (switches > 0 && !exitReached)
        report.add("exit",
                   "no elevator switch can be reached from the player start (after every key and "
                   "push-wall)");
    return report.finish();
}

// The lowest skill (1..3) at which the enemy of plane-1 code `c` is in the level.
int EnemySkill(uint16_t c)
{
    if ((c >= 144 && c <= 177) || (c >= 234 && c <= 241))
        return 2;
    if ((c >= 180 && c <= 213) || (c >= 252 && c <= 259))
        return 3;
    return 1;
}

}  // namespace

std::vector<std::string> CheckLevel(const Level& level)
{
    return Check(level, nullptr);
}

// An empty result does not prove that everything can be reached: it is also what a level with
// wrong plane sizes or no player start gives, because Check returns before the play-through.
std::vector<int> UnreachableTiles(const Level& level)
{
    std::vector<int> tiles;
    Check(level, &tiles);
    return tiles;
}

bool IsSolidStatic(uint16_t code)
{
    return code >= kFirstStaticCode && code <= kRelicCode &&
           kStaticKinds[code - kFirstStaticCode] == Stat::obstacle;
}

// Returns 0 for whatever is not a living enemy, corpses and standing dogs included, so callers can
// use the result as a test too.
int EnemySkillOf(uint16_t code)
{
    ObjectInfo info = Classify(code);
    bool enemy = info.kind == Obj::enemy || info.kind == Obj::boss || info.kind == Obj::keyBoss ||
                 info.kind == Obj::spectre;
    return enemy ? EnemySkill(code) : 0;
}

LevelCounts CountLevel(const Level& level)
{
    LevelCounts n;
    // Stops at the shorter plane, so unlike Check it can count a level whose planes have the wrong
    // size.
    for (size_t i = 0; i < level.planes[0].size() && i < level.planes[1].size(); ++i) {
        uint16_t c = level.planes[0][i], o = level.planes[1][i];
        if (IsDoor(c))
            ++n.doors;
        if (o == kPushWallCode && IsWall(c))
            ++n.secrets;
        if (!IsFloor(c))
            continue;
        // Enemies add up with the skill: one that first appears at skill 2 raises the counts for 2
        // and 3, so enemies[2] holds all of them.
        if (int skill = EnemySkillOf(o))
            for (int s = skill; s <= 3; ++s)
                ++n.enemies[s - 1];
        if (Classify(o).kind != Obj::statik)
            continue;
        ++n.statics;
        // Keys, obstacles and plain decoration count only as statics. The full heal is one object
        // but raises three item counts, so the categories can add up to more than the statics.
        switch (kStaticKinds[o - kFirstStaticCode]) {
        case Stat::cross:
        case Stat::chalice:
        case Stat::bible:
        case Stat::crown: ++n.treasure; break;
        case Stat::fullheal:  // a treasure that heals fully and brings 25 rounds
            ++n.treasure, ++n.health, n.healthPoints += 99, ++n.ammunition, n.rounds += 25;
            break;
        case Stat::food: ++n.health, n.healthPoints += 10; break;
        case Stat::firstaid: ++n.health, n.healthPoints += 25; break;
        case Stat::alpo: ++n.health, n.healthPoints += 4; break;
        case Stat::clip: ++n.ammunition, n.rounds += 8; break;
        case Stat::clip25: ++n.ammunition, n.rounds += 25; break;
        case Stat::machinegun:
        case Stat::chaingun: ++n.ammunition, n.rounds += 6; break;
        default: break;
        }
    }
    return n;
}

std::vector<std::string> LevelCountReport(const DataSet& data)
{
    std::vector<std::string> lines;
    for (int slot = 0; slot < kMapSlots; ++slot) {
        if (!data.levels[slot])
            continue;
        const Level& level = *data.levels[slot];
        LevelCounts n = CountLevel(level);
        char line[256];
        // snprintf cuts the text at the buffer's end instead of overrunning it. The level name,
        // whose length is not bounded here, is joined on as a string outside the buffer.
        std::snprintf(line, sizeof line,
                      "enemies %d/%d/%d at skills 1/2/3, %d secrets, %d treasures, health %d items "
                      "(%d points), ammunition %d items (%d rounds), %d doors, %d statics",
                      n.enemies[0], n.enemies[1], n.enemies[2], n.secrets, n.treasure, n.health,
                      n.healthPoints, n.ammunition, n.rounds, n.doors, n.statics);
        std::string prefix = "level " + std::to_string(slot);
        if (!level.name.empty())
            prefix += " (" + level.name + ")";
        lines.push_back(prefix + ": " + line);
    }
    return lines;
}

std::vector<std::string> CheckLevels(const DataSet& data)
{
    std::vector<std::string> messages;
    for (int slot = 0; slot < kMapSlots; ++slot) {
        const auto& level = data.levels[slot];
        std::string prefix = "level " + std::to_string(slot);
        if (!level) {
            // Only slots 0 and 1 are required; any other empty slot is passed over in silence.
            if (slot < 2)
                messages.push_back(prefix + ": missing (the data set has levels 0 and 1)");
            continue;
        }
        if (!level->name.empty())
            prefix += " (" + level->name + ")";
        for (auto& m : CheckLevel(*level))
            messages.push_back(prefix + ": " + m);
        // Victory tiles and relics are legal codes to Check. They are refused here because the
        // reason lies in this data set and not in the level rules, so CheckLevel alone does not
        // report them.
        const auto& objects = level->planes[1];
        for (size_t i = 0; i < objects.size(); ++i) {
            int x = int(i) % kMapSize, y = int(i) / kMapSize;
            if (objects[i] == kVictoryTileCode)
                messages.push_back(
                    prefix + ": " + At(x, y) +
                    ": victory tile (99): this data set ends when level 1 is completed");
            if (objects[i] == kRelicCode)
                messages.push_back(prefix + ": " + At(x, y) +
                                   ": relic (74): this data set has no relic");
        }
    }
    return messages;
}

// Constructed during static initialisation, with the name and function of the check; nothing else
// in this file uses the object.
static const ContentCheck kLevelsCheck("levels", &CheckLevels);

}  // namespace hlv
