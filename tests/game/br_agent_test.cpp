// The player: movement and collision, use, weapons and attacks, the status bar and pickups.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "br_agent.h"
#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "br_trig.h"
#include "br_view.h"
#include "br_world.h"
#include "ks_us.h"
#include "player_fixture.h"

namespace {

// Positions are 16.16 fixed point: 10 * 65536 + 32768 = 688128. The same value serves for x and y,
// as the middle tile is (10, 10).
constexpr int32_t kCentre = (10 << 16) + 0x8000;  // centre of the room's middle tile

// Reads playeractor afresh on each call, so it follows the player spawned by the latest Load.
objstruct* Player() { return playeractor; }

int CountOf(const std::vector<int>& v, int x) { return static_cast<int>(std::count(v.begin(), v.end(), x)); }

// ---------------------------------------------------------------------------------------
// Movement

using Movement = PlayerTest;

TEST_F(Movement, SpawnPlacesThePlayerFacingItsMapDirection)
{
    // Map directions run clockwise from north, while facings are degrees counter-clockwise from
    // east, so 0, 1, 2, 3 become 90, 0, 270, 180.
    const struct {
        int dir, facing;
    } cases[] = {{0, 90}, {1, 0}, {2, 270}, {3, 180}};
    for (const auto& c : cases) {
        Load(RoomMap(c.dir));
        EXPECT_EQ(Player()->facing, c.facing) << "dir " << c.dir;
        EXPECT_EQ(Player()->posx, kCentre);
        EXPECT_EQ(Player()->posy, kCentre);
        EXPECT_EQ(Player()->areanumber, 1);
        EXPECT_EQ(Player()->curstate, &playerReadyState);
        EXPECT_EQ(Player()->objflags, FL_NEVERMARK);
        EXPECT_TRUE(areabyplayer[1]);
        EXPECT_FALSE(areabyplayer[0]);
    }
}

TEST_F(Movement, WalkRunAndBackUpMoveTheirThrustPerTic)
{
    // Negative steery is forward at 150 units a step, positive is backward at 100: 35 * 150 =
    // 5250, 70 * 150 = 10500, 35 * 100 = 3500. The backward move has a negative dx, but
    // thrustspeed holds its size without the sign.
    const struct {
        int32_t steery;
        int32_t dx;  // facing east
    } cases[] = {{-35, 5250}, {-70, 10500}, {35, -3500}};
    for (const auto& c : cases) {
        Load(RoomMap(1));
        steery = c.steery;
        PlayerThink(Player());
        EXPECT_EQ(Player()->posx - kCentre, c.dx) << "steery " << c.steery;
        EXPECT_EQ(Player()->posy, kCentre);
        EXPECT_EQ(thrustspeed, std::abs(c.dx));
    }
}

TEST_F(Movement, OneStepIsCutToMaxStepButThrustspeedKeepsTheRequest)
{
    Load(RoomMap(1));
    frametics = 4;
    // 400 * 150 = 60000, with no further factor for the four tics. The cut to MAXSTEP applies to
    // the distance moved, not to the recorded thrustspeed.
    steery = -400;
    PlayerThink(Player());
    EXPECT_EQ(thrustspeed, 60000);
    EXPECT_EQ(Player()->posx - kCentre, MAXSTEP);
}

TEST_F(Movement, TurningKeepsItsRemainderBetweenFrames)
{
    // Twenty units of steerx make one degree and positive values turn clockwise. From facing 0, 35
    // gives one degree and leaves 15; the next 35 makes 50, two degrees and 10 left, hence 359 and
    // then 357. A negative turn leaves a negative remainder. The cases count on Load to clear
    // anglefrac: with 10 still there, the second one would end at -5 and not -15.
    const struct {
        int16_t startfacing;
        std::vector<int32_t> steer;
        std::vector<int> facings;
        int16_t remainder;
    } cases[] = {
        {0, {35, 35}, {359, 357}, 10},  // clockwise: remainders 15, then 10
        {0, {-35}, {1}, -15},
        {359, {-20}, {0}, 0},
        {10, {19}, {10}, 19},
    };
    for (const auto& c : cases) {
        Load(RoomMap(1));
        Player()->facing = c.startfacing;
        for (size_t i = 0; i < c.steer.size(); i++) {
            steerx = c.steer[i];
            ApplySteering(Player());
            EXPECT_EQ(Player()->facing, c.facings[i]) << "frame " << i;
        }
        EXPECT_EQ(anglefrac, c.remainder);
    }
}

TEST_F(Movement, StrafingThrustsAtRightAnglesToTheFacing)
{
    // Right is the facing less 90 degrees and left is the facing plus 90, both wrapped into 0 to
    // 359: 0 - 90 gives 270, and 359 + 90 = 449 gives 89.
    const struct {
        int16_t facing;
        int button;
        bool run;
        int angle;
        int32_t speed;
    } cases[] = {
        {0, BTN_STRAFERIGHT, false, 270, STRAFEKEYSPEED},
        {359, BTN_STRAFELEFT, false, 89, STRAFEKEYSPEED},
        {90, BTN_STRAFELEFT, true, 180, STRAFEKEYRUNSPEED},
    };
    for (const auto& c : cases) {
        Load(RoomMap(1));
        Player()->facing = c.facing;
        buttondown[c.button] = true;
        buttondown[BTN_RUN] = c.run;
        ApplySteering(Player());
        EXPECT_EQ(Player()->posx - kCentre, FixedMul(c.speed, cosByDegree[c.angle]));
        // The sine is negated because map y grows southward while angles grow counter-clockwise.
        EXPECT_EQ(Player()->posy - kCentre, -FixedMul(c.speed, sinByDegree[c.angle]));
        EXPECT_EQ(Player()->facing, c.facing) << "strafing does not turn";
    }

    // With the strafe button the sideways steering moves instead of turning.
    Load(RoomMap(1));
    buttondown[BTN_STRAFE] = true;
    steerx = 35;
    ApplySteering(Player());
    EXPECT_EQ(Player()->facing, 0);
    // Facing east, a positive steerx moves the player to his right, which is south: 35 * 150 =
    // 5250. The turning remainder must stay untouched, or the next real turn would start off by
    // it.
    EXPECT_EQ(Player()->posy - kCentre, 5250);
    EXPECT_EQ(anglefrac, 0);
}

TEST_F(Movement, RunningDiagonallyIntoAWallSlidesAlongIt)
{
    Load(RoomMap(1));
    // Against the north wall of the room (tile row 8 is the first floor row).
    Player()->posy = (8 << 16) + PLAYERSIZE;
    // With posy exactly PLAYERSIZE below the wall, a northward step of one unit is already
    // blocked. The full diagonal move fails, so the eastward part is tried by itself: 10500 * cos
    // 45, about 7424 units.
    Player()->posx = kCentre;
    Player()->facing = 45;
    steery = -70;
    PlayerThink(Player());
    EXPECT_EQ(Player()->posy, (8 << 16) + PLAYERSIZE) << "the wall stops the northward part";
    EXPECT_EQ(Player()->posx - kCentre, FixedMul(10500, cosByDegree[45]));
    EXPECT_EQ(sounds, std::vector<int>{0}) << "the bump";

    // While any sound plays the bump is not started again.
    sounds.clear();
    // A nonzero soundnow stands for a sound in progress, so the same blocked move must leave the
    // list empty.
    soundnow = 5;
    PlayerThink(Player());
    EXPECT_TRUE(sounds.empty());

    // Straight into a corner nothing moves.
    Player()->posx = (13 << 16) - PLAYERSIZE - 1;
    Player()->facing = 45;
    // The 1 taken off posx above matters on this side: posx + PLAYERSIZE is then 13 * 65536 - 1,
    // still in tile 12, whereas the north edge at exactly 8 * 65536 already counts as row 8. Both
    // axes start as close to their walls as they can, so neither part of the slide can succeed.
    const int32_t x = Player()->posx, y = Player()->posy;
    frametics = 10;
    steery = -700;
    PlayerThink(Player());
    EXPECT_EQ(Player()->posx, x);
    EXPECT_EQ(Player()->posy, y);
}

TEST_F(Movement, GhostwalkPassesWallsInsideTheInnerArea)
{
    // Facing 90 and pressed against the north wall, a walk of 35 * 150 = 5250 units takes the
    // player into the wall row, and no bump is heard.
    Load(RoomMap(1));
    ghostwalk = true;
    Player()->posy = (8 << 16) + PLAYERSIZE;
    Player()->facing = 90;
    steery = -35;
    PlayerThink(Player());
    // Reset before the checks because it is a global that would otherwise stay on for whatever
    // runs next.
    ghostwalk = false;
    EXPECT_EQ(Player()->posy, (8 << 16) + PLAYERSIZE - 5250);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(Movement, ThePushWallBlocksOnlyAtItsFaceInTheTileItLeaves)
{
    // The block leaves (10, 9), north of the player's tile (10, 10), or (11, 10) to the east.
    struct Case {
        uint8_t dir;
        int wx, wy;
        uint16_t pos;
        int32_t px, py;  // player position
        bool free;
    };
    // pwallpos counts 64ths of a tile, 1024 units each. A block moving east by 20 has its trailing
    // face at 11 * 65536 + 20 * 1024 = 741376. Moving north or west the count runs the other way,
    // as 63 - 20 = 43: 9 * 65536 + 43 * 1024 = 633856.
    const int32_t eastFace = (11 << 16) + (20 << 10);
    const int32_t northFace = (9 << 16) + ((63 - 20) << 10);
    const int32_t southFace = (11 << 16) + (20 << 10);
    const int32_t westFace = (9 << 16) + ((63 - 20) << 10);
    // The cases come in pairs one unit apart. The player's edge exactly on the face is blocked,
    // and one unit clear of it is free, in all four directions.
    const Case cases[] = {
        {di_east, 11, 10, 20, eastFace - PLAYERSIZE - 1, kCentre, true},
        {di_east, 11, 10, 20, eastFace - PLAYERSIZE, kCentre, false},
        {di_north, 10, 9, 20, kCentre, northFace + PLAYERSIZE + 1, true},
        {di_north, 10, 9, 20, kCentre, northFace + PLAYERSIZE, false},
        {di_south, 10, 11, 20, kCentre, southFace - PLAYERSIZE - 1, true},
        {di_south, 10, 11, 20, kCentre, southFace - PLAYERSIZE, false},
        {di_west, 9, 10, 20, westFace + PLAYERSIZE + 1, kCentre, true},
        {di_west, 9, 10, 20, westFace + PLAYERSIZE, kCentre, false},
    };
    for (const Case& c : cases) {
        Load(RoomMap(1));
        // Both grids get the bare DOORSIDEBIT code, which means the moving block as long as pwallx
        // and pwally name the same tile. That lets the tile be partly passable.
        tilegrid[c.wx][c.wy] = DOORSIDEBIT;
        tileowner[c.wx][c.wy] = DOORSIDEBIT;
        pwallx = static_cast<uint16_t>(c.wx);
        pwally = static_cast<uint16_t>(c.wy);
        pwalldir = c.dir;
        pwallpos = c.pos;
        Player()->posx = c.px;
        Player()->posy = c.py;
        EXPECT_EQ(CanStandAt(Player()), c.free) << "dir " << int(c.dir) << " at " << c.px << ","
                                                << c.py;
        // The same code anywhere else is a solid wall.
        pwallx = 0;
        EXPECT_FALSE(CanStandAt(Player()));
    }
}

TEST_F(Movement, OnlyShootableActorsBlockUpToOneTileAwayInclusive)
{
    // Distances are between centres and are tested on both axes: 0x10000 on each still blocks, but
    // one unit more on a single axis is enough to be free. An actor without FL_SHOOTABLE does not
    // block even when it is near.
    const struct {
        int32_t dx, dy;
        uint32_t flags;
        bool free;
    } cases[] = {
        {0x10000, 0x10000, FL_SHOOTABLE, false},
        {0x10001, 0x10000, FL_SHOOTABLE, true},
        {-0x10000, 0x8000, FL_SHOOTABLE, false},
        {0x10000, 0, FL_BONUS, true},
    };
    for (const auto& c : cases) {
        Load(RoomMap(1));
        AddEnemy(kCentre + c.dx, kCentre + c.dy, c.flags);
        EXPECT_EQ(CanStandAt(Player()), c.free) << c.dx << "," << c.dy;
    }
}

TEST_F(Movement, TheExitTileWinsAndThePlayerThenDriftsNorthFacingSouth)
{
    TestMap map = RoomMap(1);
    map.Object(11, 10, EXITTILE);
    Load(map);
    frametics = 10;
    // A request of 1000 * 150 = 150000 units, cut to MAXSTEP, still carries the player over the
    // half tile between his start and the edge of tile 11.
    steery = -1000;
    PlayerThink(Player());
    ASSERT_TRUE(progress.victoryflag);
    EXPECT_EQ(Player()->tilex, 11);

    frametics = 2;
    // The steering is left hard forward to show that it has no more effect: the player faces east,
    // yet x plays no part and y changes by 4096 a tic, 8192 for the two tics.
    steery = -1000;
    const int32_t y = Player()->posy;
    PlayerThink(Player());
    EXPECT_EQ(Player()->facing, 6) << "3 degrees a tic towards 270";
    EXPECT_EQ(Player()->posy, y - 2 * 4096);
    // Two tics would turn 6 degrees, from 272 to 266, so this checks that the turn stops at 270
    // and does not overshoot.
    Player()->facing = 272;
    PlayerThink(Player());
    EXPECT_EQ(Player()->facing, 270);

    // The drift ends 5 tiles north of where the player stood, less 0x3000.
    frametics = 10;
    // From 688128 to 5 * 65536 - 0x3000 = 315392 is 372736 units, or 91 tics at 4096. Ten tics a
    // call cover that in about ten calls; the many calls left over show that the player stays put.
    for (int i = 0; i < 200; i++)
        PlayerThink(Player());
    EXPECT_EQ(Player()->posy, ((10 - 5) << 16) - 0x3000);
}

TEST_F(Movement, ThrustOfNothingRefreshesTheTileWithoutTouchingIdleTime)
{
    Load(RoomMap(1));
    idletics = 77;
    // Writing posx directly leaves tilex at the old tile 10. A Thrust of zero brings it up to date
    // without moving the player, which other tests use after placing him by hand.
    Player()->posx = (11 << 16) + 0x100;
    Thrust(0, 0);
    EXPECT_EQ(idletics, 77);
    EXPECT_EQ(Player()->tilex, 11);
    EXPECT_EQ(Player()->posx, (11 << 16) + 0x100);
    // A nonzero speed counts as activity and clears the idle counter.
    Thrust(0, 100);
    EXPECT_EQ(idletics, 0);
}

// ---------------------------------------------------------------------------------------
// Use

using Use = PlayerTest;

// Doors on all four sides of the player's tile (10, 10), each to an area of its own.
TestMap DoorRoom()
{
    TestMap map;
    map.Draw(8, 8, {"##2##", "##-##", "3|1|4", "##-##", "##5##"});
    // Puts the player on the '1' in the middle of the drawing. He starts facing east, which the
    // test of held use relies on to reach the door at (11, 10) without setting a facing.
    map.Object(10, 10, 20);
    return map;
}

// A tile with DOORTILEBIT set keeps the door's index into doorobjlist in its low seven bits. For
// any other tile the result is -1, which callers can tell from door 0.
int DoorAt(int x, int y) { return tilegrid[x][y] & DOORTILEBIT ? tilegrid[x][y] & 0x7F : -1; }

TEST_F(Use, TheFacingPicksTheTileAhead)
{
    // The cases sit on the quadrant borders: 44 is still east and 45 north, 134 north and 135
    // west. South includes both 225 and 315, so east begins again at 316 and not at 315.
    const struct {
        int16_t facing;
        int dx, dy;
    } cases[] = {{0, 1, 0}, {44, 1, 0}, {45, 0, -1}, {134, 0, -1}, {135, -1, 0},
                 {225, 0, 1}, {315, 0, 1}, {316, 1, 0}, {359, 1, 0}};
    for (const auto& c : cases) {
        Load(DoorRoom());
        const int door = DoorAt(10 + c.dx, 10 + c.dy);
        ASSERT_GE(door, 0);
        Player()->facing = c.facing;
        buttondown[BTN_USE] = true;
        UseAhead();
        // Looks at all the doors, not just the expected one, so a use that opened a second door
        // would be noticed.
        for (int d = 0; d < doornum; d++)
            EXPECT_EQ(int32_t{doorobjlist[d].phase}, d == door ? ds_opening : ds_closed)
                << "facing " << c.facing << " door " << d;
        // UseAhead marks the press as spent; this is what keeps a held button from operating the
        // door again.
        EXPECT_TRUE(buttonprev[BTN_USE]);
    }
}

TEST_F(Use, HoldingUseOperatesADoorOncePerPress)
{
    Load(DoorRoom());
    const int door = DoorAt(11, 10);
    buttondown[BTN_USE] = true;
    PlayerThink(Player());
    ASSERT_EQ(int32_t{doorobjlist[door].phase}, ds_opening);
    // Ten tics a call bring the door to fully open in a few calls. The limit of 20 ends the loop
    // if it never opens, and the assertion after it reports that.
    frametics = 10;
    for (int i = 0; i < 20 && doorobjlist[door].phase != ds_open; i++)
        MoveDoors();
    ASSERT_EQ(int32_t{doorobjlist[door].phase}, ds_open);

    frametics = 1;
    sounds.clear();
    for (int frame = 0; frame < 3; frame++) {
        // Stands in for the step between frames that turns the current buttons into the previous
        // ones. Without it the held button could look like a new press.
        std::copy(std::begin(buttondown), std::end(buttondown), std::begin(buttonprev));
        PlayerThink(Player());
    }
    EXPECT_EQ(int32_t{doorobjlist[door].phase}, ds_open) << "not operated again while held";
    // Sound 20 is the one played when there is nothing to use, here once for each of the three
    // frames.
    EXPECT_EQ(CountOf(sounds, 20), 3) << "held use finds nothing new to use";

    buttonprev[BTN_USE] = false;  // released and pressed again
    PlayerThink(Player());
    // Using an open door closes it, so a new press is told apart from a held one by the phase
    // alone.
    EXPECT_EQ(int32_t{doorobjlist[door].phase}, ds_closing);
}

TEST_F(Use, TheElevatorSwitchWorksOnlyFromEastOrWest)
{
    // The floor the player stands on decides between the two exits, and the facing decides whether
    // the switch works at all. Facing north or south the switch is treated as a plain wall: no
    // exit, the tile unchanged and sound 20.
    const struct {
        char floor;
        int sx, sy;  // switch position relative to the player
        int16_t facing;
        int32_t exit;
    } cases[] = {
        {'1', 1, 0, 0, EXIT_LEVELDONE},
        {'0', -1, 0, 180, EXIT_SECRETLEVEL},  // floor code 107 under the player
        {'1', 0, -1, 90, EXIT_NONE},
        {'1', 0, 1, 270, EXIT_NONE},
    };
    for (const auto& c : cases) {
        TestMap map = RoomMap(1);
        // The digit is an offset from AREATILE, so '0' gives AREATILE itself, the floor that leads
        // to the secret level, and '1' an ordinary area.
        map.Wall(10, 10, static_cast<uint16_t>(AREATILE + (c.floor - '0')));
        map.Wall(10 + c.sx, 10 + c.sy, ELEVATORTILE);
        Load(map);
        Player()->facing = c.facing;
        buttondown[BTN_USE] = true;
        UseAhead();
        EXPECT_EQ(exitreason, c.exit) << "facing " << c.facing;
        if (c.exit == EXIT_NONE) {
            EXPECT_EQ(tilegrid[10 + c.sx][10 + c.sy], ELEVATORTILE);
            EXPECT_EQ(sounds, std::vector<int>{20});
        } else {
            // The pressed picture is the next wall tile, so the grid entry goes up by one.
            EXPECT_EQ(tilegrid[10 + c.sx][10 + c.sy], ELEVATORTILE + 1) << "shown pressed";
            EXPECT_EQ(sounds, std::vector<int>{40});
        }
    }
}

TEST_F(Use, APushWallIsPushedAwayFromThePlayer)
{
    TestMap map = RoomMap(1);
    // Sets the wall at (13, 10) with floor at 14 and 15 behind it, so the block has somewhere to
    // go.
    map.Draw(13, 10, {"#11"});
    map.Object(13, 10, PUSHABLETILE);
    Load(map);
    Player()->posx = (12 << 16) + 0x8000;
    // Brings the player's tile up to date after posx was set by hand; he now stands in tile 12,
    // right beside the block.
    Thrust(0, 0);
    buttondown[BTN_USE] = true;
    buttonprev[BTN_USE] = true;  // even with use held from before
    UseAhead();
    EXPECT_NE(pwallstate, 0);
    EXPECT_EQ(pwalldir, di_east);
    EXPECT_EQ(pwallx, 13);
}

// ---------------------------------------------------------------------------------------
// Weapons and attacks

using Weapons = PlayerTest;

TEST_F(Weapons, SelectionNeedsRoundsAndOwnership)
{
    // Guns are numbered 0, the knife, to 3, the chain gun, so BTN_WEAPON4 asks for 3. Next from 2
    // with bestgun 2 wraps to 0, and previous from 0 wraps to 2. The direct keys work while held,
    // but the two stepping keys need a new press, or a held key would run through the weapons
    // frame after frame.
    const struct {
        int rounds, bestgun, gun;
        int button;
        bool pressedbefore;
        int expected;
    } cases[] = {
        {8, 3, 1, BTN_WEAPON4, false, 3},
        {8, 3, 1, BTN_WEAPON1, true, 0},      // held weapon keys count
        {8, 1, 1, BTN_WEAPON3, false, 1},     // not owned
        {0, 3, 0, BTN_WEAPON2, false, 0},     // no rounds: the knife stays
        {8, 2, 2, BTN_NEXTWEAPON, false, 0},  // wraps above the best weapon
        {8, 2, 0, BTN_PREVWEAPON, false, 2},
        {8, 2, 0, BTN_NEXTWEAPON, true, 0},   // only a new press steps
    };
    for (const auto& c : cases) {
        Load(RoomMap(1));
        progress.rounds = static_cast<int16_t>(c.rounds);
        progress.bestgun = c.bestgun;
        progress.gun = progress.pickedgun = c.gun;
        buttondown[c.button] = true;
        buttonprev[c.button] = c.pressedbefore;
        SelectWeapon();
        EXPECT_EQ(progress.gun, c.expected) << "button " << c.button;
        EXPECT_EQ(progress.pickedgun, c.expected);
        // The weapon picture is drawn just when the gun changes. A refused or repeated choice
        // draws nothing, which reads back as 0.
        EXPECT_EQ(BarChunk(32, 8), c.expected == c.gun ? 0 : GR_WEAPON_FIRST + c.expected);
    }
}

TEST_F(Weapons, TheChainGunFiresEverySixTicsUntilTheRoundsRunOut)
{
    Load(RoomMap(1));
    progress.bestgun = progress.gun = progress.pickedgun = 3;
    progress.rounds = 5;
    buttondown[BTN_FIRE] = true;
    PlayerThink(Player());
    ASSERT_EQ(Player()->curstate, &playerFireState);
    // PlayerThink only starts the attack and shows frame 1; the shots come from the fire state's
    // own think, called in the loop below.
    EXPECT_EQ(progress.gunframe, 1);

    std::vector<int> shotTics;
    // One call is one tic here, so the call count gives the time of a shot. The limit of 200 ends
    // the loop should the attack not finish.
    int tic = 0;
    while (Player()->curstate == &playerFireState && tic < 200) {
        std::copy(std::begin(buttondown), std::end(buttondown), std::begin(buttonprev));
        const int before = CountOf(sounds, 11);
        tic++;
        Player()->curstate->think(Player());
        if (CountOf(sounds, 11) > before)
            shotTics.push_back(tic);
    }
    // The first shot comes after 12 tics and the rest 6 apart while the button is held: five
    // rounds give 12, 18, 24, 30 and 36.
    EXPECT_EQ(shotTics, (std::vector<int>{12, 18, 24, 30, 36}));
    EXPECT_EQ(progress.rounds, 0);
    EXPECT_EQ(BarNumber(27, 2), " 0");
    EXPECT_EQ(Player()->curstate, &playerReadyState);
    EXPECT_EQ(progress.gun, 0) << "the knife comes back with no rounds";
    // pickedgun keeps the player's choice while the knife is in hand, so that new ammunition can
    // bring the chain gun back.
    EXPECT_EQ(progress.pickedgun, 3);
    EXPECT_EQ(BarChunk(32, 8), GR_WEAPON_FIRST);
    EXPECT_EQ(progress.firestage, 0);
    EXPECT_EQ(progress.gunframe, 0);
}

TEST_F(Weapons, OnePressShootsTheScriptedNumberOfTimes)
{
    // The button is let go before the attack runs, so the count comes from the script alone: two
    // shots for the chain gun, one for each of the others. The rounds must drop by the same
    // number.
    const struct {
        int gun, sound, shots;
    } cases[] = {{1, 24, 1}, {2, 26, 1}, {3, 11, 2}};
    for (const auto& c : cases) {
        Load(RoomMap(1));
        progress.bestgun = progress.gun = progress.pickedgun = c.gun;
        progress.rounds = 50;
        buttondown[BTN_FIRE] = true;
        PlayerThink(Player());
        buttondown[BTN_FIRE] = false;
        frametics = 20;  // one long frame runs the whole script
        Player()->curstate->think(Player());
        frametics = 6;
        // Finishes whatever the long frame left of the attack, in at most four calls of six tics;
        // the check for playerReadyState below catches one that is still running.
        for (int i = 0; i < 4 && Player()->curstate == &playerFireState; i++)
            Player()->curstate->think(Player());
        EXPECT_EQ(CountOf(sounds, c.sound), c.shots) << "gun " << c.gun;
        EXPECT_EQ(progress.rounds, 50 - c.shots);
        EXPECT_EQ(Player()->curstate, &playerReadyState);
        EXPECT_TRUE(noisemade);
        // Cleared by hand so that the next case has to set it with a shot of its own.
        noisemade = false;
    }
}

TEST_F(Weapons, AGunWithoutRoundsPlaysItsAnimationWithoutFiring)
{
    Load(RoomMap(1));
    progress.gun = progress.pickedgun = 1;
    progress.rounds = 0;
    buttondown[BTN_FIRE] = true;
    PlayerThink(Player());
    ASSERT_EQ(Player()->curstate, &playerFireState);
    // Six tics a call is one step of the attack, so frames collects one entry per step.
    frametics = 6;
    std::vector<int> frames;
    while (Player()->curstate == &playerFireState && frames.size() < 10) {
        Player()->curstate->think(Player());
        frames.push_back(progress.gunframe);
    }
    // Frame 3 is not seen: with no rounds the shot step falls through to the next one in the same
    // call, giving 2, then 4, then 0 at the end of the attack.
    EXPECT_EQ(frames, (std::vector<int>{2, 4, 0})) << "the shot step and the one after pass at once";
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(progress.gun, 0);
}

// The player at the room's centre facing east with enemies straight ahead.
objstruct* VisibleEnemy(int tilesAhead, int32_t depth)
{
    // GetNewActor leaves its result in freshactor. The fields used for aiming are filled in by
    // hand because no frame is drawn: projx is the screen column and relx the depth. Tile distance
    // and depth are set apart from each other, as the gun's damage goes by tiles and the choice of
    // target by depth.
    GetNewActor();
    objstruct* a = freshactor;
    a->objflags = FL_SHOOTABLE | FL_VISABLE;
    a->projx = viewMidX;
    a->relx = depth;
    a->tilex = static_cast<uint16_t>(playeractor->tilex + tilesAhead);
    a->tiley = playeractor->tiley;
    return a;
}

TEST_F(Weapons, GunDamageFallsWithDistanceAndFarShotsMayMiss)
{
    // One tile away the damage is r / 4, at most 63; three tiles away r / 6, at most 42. At five
    // tiles a first number below 60 misses, since 59 / 12 = 4, and otherwise the second number
    // gives the damage. A number such as 3 gives a hit of 0 damage, which is still recorded as a
    // hit and must not be taken for a miss.
    const struct {
        int distance;
        std::function<int(int, int)> damage;  // from the next two random numbers; -1 a miss
    } cases[] = {
        {1, [](int r, int) { return r / 4; }},
        {3, [](int r, int) { return r / 6; }},
        {5, [](int r1, int r2) { return r1 / 12 >= 5 ? r2 / 6 : -1; }},
    };
    for (const auto& c : cases) {
        Load(RoomMap(1));
        progress.gun = 1;
        objstruct* target = VisibleEnemy(c.distance, c.distance << 16);
        int hitsSeen = 0, missesSeen = 0;
        // US_SeedRandom(false) restarts the same sequence, so the test can look ahead. It skips
        // some numbers, reads the next two, then seeds and skips again so that ShootNearest draws
        // exactly those. 256 starting points cover both low and high values.
        for (int skip = 0; skip < 256; skip++) {
            US_SeedRandom(false);
            for (int i = 0; i < skip; i++)
                US_Random();
            // The two declarators are evaluated in order, so r1 is certain to be the earlier
            // number.
            const int r1 = US_Random(), r2 = US_Random();
            US_SeedRandom(false);
            for (int i = 0; i < skip; i++)
                US_Random();
            hits.clear();
            ShootNearest(Player());
            const int expected = c.damage(r1, r2);
            if (expected < 0) {
                EXPECT_TRUE(hits.empty()) << "random " << r1;
                missesSeen++;
            } else {
                ASSERT_EQ(hits.size(), 1u) << "random " << r1;
                EXPECT_EQ(hits[0].actor, target);
                EXPECT_EQ(hits[0].damage, expected);
                hitsSeen++;
            }
        }
        // Guards against a loop that proves nothing: hits must have occurred at all distances, and
        // misses too at five tiles.
        EXPECT_GT(hitsSeen, 0);
        if (c.distance == 5) {
            EXPECT_GT(missesSeen, 0);
        }
    }
}

TEST_F(Weapons, TheNearestVisibleCandidateNearTheCentreIsHit)
{
    Load(RoomMap(1));
    progress.gun = 1;
    // The two nearest actors are each ruled out for a different reason: this one is not visible,
    // and the next lies exactly aimSlack from the centre. Two at depth 0x20000 then tie.
    objstruct* hidden = VisibleEnemy(1, 0x8000);
    hidden->objflags &= ~FL_VISABLE;
    objstruct* aside = VisibleEnemy(1, 0x9000);
    aside->projx = static_cast<int16_t>(viewMidX + aimSlack);  // the slack is exclusive
    objstruct* first = VisibleEnemy(2, 0x20000);
    VisibleEnemy(2, 0x20000);
    objstruct* edge = VisibleEnemy(3, 0x30000);
    // One column inside the slack, so this one is a valid target and loses on depth alone.
    edge->projx = static_cast<int16_t>(viewMidX - aimSlack + 1);

    ShootNearest(Player());
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].actor, first) << "equal depths: the earlier in the list";

    // A blocked line of fire is a miss; no other candidate is tried.
    hits.clear();
    lineclear = false;
    ShootNearest(Player());
    EXPECT_TRUE(hits.empty());
}

TEST_F(Weapons, TheKnifeReachesOneAndAHalfTiles)
{
    // 0x18000 is 98304, or one and a half tiles of 65536, and the limit itself still hits.
    const struct {
        int32_t depth;
        bool hit;
    } cases[] = {{0x18000, true}, {0x18001, false}};
    for (const auto& c : cases) {
        Load(RoomMap(1));
        VisibleEnemy(1, c.depth);
        // Reads the number the stab will draw, then restarts the sequence so that StabNearest gets
        // the same one. The damage is r >> 4, from 0 to 15.
        US_SeedRandom(false);
        const int r = US_Random();
        US_SeedRandom(false);
        StabNearest(Player());
        // The knife's sound plays whether or not it reaches anyone, and unlike a gunshot it does
        // not set noisemade.
        EXPECT_EQ(sounds, std::vector<int>{23});
        ASSERT_EQ(hits.size(), c.hit ? 1u : 0u);
        if (c.hit) {
            EXPECT_EQ(hits[0].damage, r >> 4);
        }
        EXPECT_FALSE(noisemade);
    }
}

// ---------------------------------------------------------------------------------------
// Status bar and pickups

using StatusBar = PlayerTest;

TEST_F(StatusBar, NumbersAreRightAlignedAndShowTheirLastDigits)
{
    Load(RoomMap(1));
    // Seven digits in a field of six: the leading 1 is dropped and the field does not overflow to
    // its left.
    progress.points = 1234567;
    DrawScore();
    EXPECT_EQ(BarNumber(6, 6), "234567");
    progress.hitpoints = 5;
    DrawHealth();
    EXPECT_EQ(BarNumber(21, 3), "  5");
    progress.rounds = 0;
    DrawAmmo();
    EXPECT_EQ(BarNumber(27, 2), " 0");
    progress.livesleft = 3;
    DrawLives();
    EXPECT_EQ(BarNumber(14, 1), "3");
    progress.livesleft = -1;  // the last life lost: the digit, not the minus sign
    DrawLives();
    EXPECT_EQ(BarNumber(14, 1), "1");
    // Level numbers count from 0 and are shown from 1, except that 20 appears as 18.
    const struct {
        int levelnum;
        const char* shown;
    } levels[] = {{0, " 1"}, {9, "10"}, {20, "18"}};
    for (const auto& l : levels) {
        progress.levelnum = static_cast<int16_t>(l.levelnum);
        DrawLevel();
        EXPECT_EQ(BarNumber(2, 2), l.shown);
    }
    // Keys are bits. The value 2 is the second key alone, so the gold place at row 4 shows the
    // empty picture and the silver place at row 20 its key.
    progress.keys = 2;
    DrawKeys();
    EXPECT_EQ(BarChunk(30, 4), GR_KEY_NONE);
    EXPECT_EQ(BarChunk(30, 20), GR_KEY_SILVER);
}

TEST_F(StatusBar, TheFaceFollowsHealthImmortalityAndTheChainGunGrin)
{
    Load(RoomMap(1));
    // The picture is 97 + 3 * ((100 - health) / 16) + faceindex. Health 85 with index 2 gives 97 +
    // 0 + 2 = 99, 84 starts the next group at 100, and 4 with index 1 gives 97 + 18 + 1 = 116.
    // Health 0, immortality and sound 38, the chain gun's pickup, each replace this with a face of
    // their own.
    const struct {
        int hitpoints, faceindex, immortal;
        uint16_t playing;
        int chunk;
    } cases[] = {
        {100, 0, 0, 0, 97}, {85, 2, 0, 0, 99},  {84, 0, 0, 0, 100}, {4, 1, 0, 0, 116},
        {1, 0, 0, 0, 115},  {0, 0, 0, 0, 118},  {50, 2, 1, 0, 122}, {50, 0, 0, 38, 119},
    };
    for (const auto& c : cases) {
        progress.hitpoints = static_cast<int16_t>(c.hitpoints);
        progress.faceindex = static_cast<int16_t>(c.faceindex);
        immortality = c.immortal;
        soundnow = c.playing;
        DrawFace();
        EXPECT_EQ(BarChunk(17, 4), c.chunk) << "health " << c.hitpoints;
    }
    // The flag is a global, so it is put back for the tests that follow.
    immortality = 0;
}

TEST_F(StatusBar, FieldsAreHiddenWhileTheViewFillsTheScreen)
{
    Load(RoomMap(1));
    ChangeViewSize(21);
    inlevel = true;
    progress.points = 42;
    DrawScore();
    DrawWeapon();
    // A question mark is a cell where no digit was drawn, so this shows that DrawScore left the
    // bar alone.
    EXPECT_EQ(BarNumber(6, 6), "??????");
    // Outside a level the view does not cover the bar, so the same call draws even though the view
    // size is still 21.
    inlevel = false;
    DrawScore();
    EXPECT_EQ(BarNumber(6, 6), "    42");
}

TEST_F(StatusBar, ExtraLivesComeAtEveryThresholdCrossed)
{
    Load(RoomMap(1));
    // Thresholds lie 40000 apart. 80000 points reach both 40000 and 80000, so three lives become
    // five, the sound plays twice and the next threshold is 120000.
    GivePoints(80000);
    EXPECT_EQ(progress.livesleft, 5);
    EXPECT_EQ(progress.extralifeat, 120000);
    EXPECT_EQ(CountOf(sounds, 44), 2);
    EXPECT_EQ(BarNumber(6, 6), " 80000");
    EXPECT_EQ(BarNumber(14, 1), "5");

    progress.livesleft = 8;
    // The total of 160000 passes two more thresholds, 120000 and 160000. The sound plays for both,
    // though the lives stop at nine after the first.
    GivePoints(80000);
    EXPECT_EQ(progress.livesleft, 9) << "never more than nine";
    EXPECT_EQ(CountOf(sounds, 44), 4);
}

TEST_F(StatusBar, DamageIsQuarteredAtTheEasiestSkillAndBigHitsShowTheHurtFace)
{
    // At skill 0 the 40 points become 10. The hurt face needs more than 30 points, so 31 shows it
    // and 30 does not. With immortality 1 the health is kept but the flash still comes; with 2, or
    // after victory, there is no flash either.
    const struct {
        int skill, points, immortal;
        bool victory;
        int health, flash;
        bool ouch;
    } cases[] = {
        {0, 40, 0, false, 90, 10, false},
        {1, 31, 0, false, 69, 31, true},
        {1, 30, 0, false, 70, 30, false},
        {1, 31, 1, false, 100, 31, false},
        {1, 31, 2, false, 100, 0, false},
        {1, 50, 0, true, 100, 0, false},
    };
    for (const auto& c : cases) {
        Load(RoomMap(1), c.skill);
        ResetFlashes();
        immortality = c.immortal;
        progress.victoryflag = c.victory;
        TakeDamage(c.points, nullptr);
        immortality = 0;
        EXPECT_EQ(progress.hitpoints, c.health) << "skill " << c.skill << " points " << c.points;
        EXPECT_EQ(damageflash, c.flash);
        EXPECT_EQ(BarChunk(17, 4) == GR_FACE_OUCH, c.ouch);
        std::string shown = std::to_string(c.health);
        // Pads to the three cells of the field, so 90 becomes " 90". The subtraction is unsigned
        // and holds because health has at most three digits.
        shown.insert(0, 3 - shown.size(), ' ');
        // After victory the hit is dropped before anything is drawn, so the health cells are still
        // blank marks.
        EXPECT_EQ(BarNumber(21, 3), c.victory ? "???" : shown);
    }

    // A deadly hit ends the level and records the killer.
    Load(RoomMap(1), 1);
    objstruct* killer = AddEnemy(kCentre + 0x20000, kCentre);
    // 150 points against 100 health: the result is held at 0 and does not go negative.
    TakeDamage(150, killer);
    EXPECT_EQ(progress.hitpoints, 0);
    EXPECT_EQ(exitreason, EXIT_DIED);
    EXPECT_EQ(killeractor, killer);
    EXPECT_EQ(BarChunk(17, 4), GR_FACE_DEAD);
}

TEST_F(StatusBar, EveryItemGivesItsEffectOrIsRefused)
{
    struct Case {
        br_stat_t item;
        int hitpoints, rounds;
        bool taken;
        int sound;
        std::function<void()> check;
    };
    // Healing stops at 100 and rounds at 99, and an item that could add nothing is refused;
    // bo_gibs is refused from 11 health up. A clip gives 8 rounds, bo_clip2 4 and a weapon 6, so 8
    // + 6 = 14. Keys set one bit each, the fourth giving 8. bo_fullheal adds 25 rounds and a life
    // and also counts as treasure. A sound of -1 means the item must be silent.
    const Case cases[] = {
        {bo_gibs, 10, 8, true, 61, [] { EXPECT_EQ(progress.hitpoints, 11); }},
        {bo_gibs, 11, 8, false, 0, nullptr},
        {bo_alpo, 99, 8, true, 33, [] { EXPECT_EQ(progress.hitpoints, 100); }},
        {bo_alpo, 100, 8, false, 0, nullptr},
        {bo_firstaid, 50, 8, true, 34, [] { EXPECT_EQ(progress.hitpoints, 75); }},
        {bo_firstaid, 100, 8, false, 0, nullptr},
        {bo_food, 95, 8, true, 33, [] { EXPECT_EQ(progress.hitpoints, 100); }},
        {bo_food, 100, 8, false, 0, nullptr},
        {bo_key1, 100, 8, true, 12, [] { EXPECT_EQ(progress.keys, 1); EXPECT_EQ(BarChunk(30, 4), GR_KEY_GOLD); }},
        {bo_key2, 100, 8, true, 12, [] { EXPECT_EQ(progress.keys, 2); EXPECT_EQ(BarChunk(30, 20), GR_KEY_SILVER); }},
        {bo_key4, 100, 8, true, 12, [] { EXPECT_EQ(progress.keys, 8); }},
        {bo_cross, 100, 8, true, 35, [] { EXPECT_EQ(progress.points, 100); EXPECT_EQ(progress.treasurefound, 1); }},
        {bo_chalice, 100, 8, true, 36, [] { EXPECT_EQ(progress.points, 500); }},
        {bo_bible, 100, 8, true, 37, [] { EXPECT_EQ(progress.points, 1000); }},
        {bo_crown, 100, 8, true, 45, [] { EXPECT_EQ(progress.points, 5000); EXPECT_EQ(progress.treasurefound, 1); }},
        {bo_clip, 100, 91, true, 31, [] { EXPECT_EQ(progress.rounds, 99); EXPECT_EQ(BarNumber(27, 2), "99"); }},
        {bo_clip, 100, 99, false, 0, nullptr},
        {bo_clip2, 100, 8, true, 31, [] { EXPECT_EQ(progress.rounds, 12); }},
        {bo_25clip, 100, 8, true, 64, [] { EXPECT_EQ(progress.rounds, 33); }},
        {bo_25clip, 100, 99, false, 0, nullptr},
        {bo_machinegun, 100, 8, true, 30, [] { EXPECT_EQ(progress.bestgun, 2); EXPECT_EQ(progress.gun, 2); EXPECT_EQ(progress.rounds, 14); }},
        {bo_chaingun, 100, 8, true, 38, [] { EXPECT_EQ(progress.gun, 3); EXPECT_EQ(BarChunk(17, 4), GR_FACE_GRIN); EXPECT_EQ(facecount, 0); }},
        {bo_fullheal, 1, 8, true, 44, [] {
             EXPECT_EQ(progress.hitpoints, 100);
             EXPECT_EQ(progress.rounds, 33);
             EXPECT_EQ(progress.livesleft, 4);
             EXPECT_EQ(progress.treasurefound, 1);
         }},
        {bo_relic, 100, 8, true, -1, [] {
             EXPECT_TRUE(relictaken);
             EXPECT_EQ(relicx, kCentre);
             EXPECT_EQ(relicangle, 0);
             EXPECT_EQ(exitreason, EXIT_LEVELDONE);
         }},
    };
    for (const Case& c : cases) {
        Load(RoomMap(1));
        progress.hitpoints = static_cast<int16_t>(c.hitpoints);
        progress.rounds = static_cast<int16_t>(c.rounds);
        ResetFlashes();
        // Starts from a nonzero timer so that the chain gun's check for 0 shows a real reset.
        facecount = 50;
        // Sprite 5 is an arbitrary starting picture: taking the item sets it to -1, and a refused
        // item keeps it.
        statobj_t stat{10, 10, 5, &spotseen[10][10], FL_BONUS, static_cast<uint8_t>(c.item)};
        GetBonus(&stat);
        SCOPED_TRACE("item " + std::to_string(c.item));
        EXPECT_EQ(stat.spritenum, c.taken ? -1 : 5);
        EXPECT_EQ(bonusflash, c.taken ? 18 : 0);
        if (!c.taken) {
            EXPECT_TRUE(sounds.empty());
            EXPECT_EQ(progress.hitpoints, c.hitpoints);
            EXPECT_EQ(progress.rounds, c.rounds);
            // Refused items have no check, and calling an empty std::function would throw.
            continue;
        }
        if (c.sound >= 0) {
            ASSERT_FALSE(sounds.empty());
            // Looks at the first sound alone, as an item may start others after its own.
            EXPECT_EQ(sounds.front(), c.sound);
        } else {
            EXPECT_TRUE(sounds.empty());
        }
        c.check();
    }
}

TEST_F(StatusBar, AmmunitionBringsBackTheChosenWeaponUnlessAnAttackRuns)
{
    // Firestage 0 means no attack is running, so the rounds bring pickedgun 2 back into hand. In
    // stage 2 the knife attack must finish first; the rounds are still added, but the gun does not
    // change under it.
    const struct {
        int firestage, gun;
    } cases[] = {{0, 2}, {2, 0}};
    for (const auto& c : cases) {
        Load(RoomMap(1));
        progress.bestgun = progress.pickedgun = 2;
        progress.gun = 0;
        progress.rounds = 0;
        progress.firestage = static_cast<int16_t>(c.firestage);
        GiveAmmo(8);
        EXPECT_EQ(progress.gun, c.gun);
        EXPECT_EQ(progress.rounds, 8);
    }

    // A machine gun picked up while owning the chain gun only adds rounds.
    Load(RoomMap(1));
    progress.bestgun = progress.gun = progress.pickedgun = 3;
    GiveWeapon(2);
    EXPECT_EQ(progress.gun, 3);
    EXPECT_EQ(progress.bestgun, 3);
    // The pickup adds its 6 rounds to the 8 at the start, while the better gun stays both in hand
    // and as bestgun.
    EXPECT_EQ(progress.rounds, 14);
}

TEST_F(StatusBar, TheFaceChangesWhenItsTimerPassesARandomNumber)
{
    Load(RoomMap(1));
    US_SeedRandom(false);
    const int r1 = US_Random(), r2 = US_Random();
    US_SeedRandom(false);
    // The face changes when the timer is above a random number. Set to the number about to be
    // drawn, one tic makes it r1 + 1, just enough.
    facecount = r1;  // one more tic passes it
    progress.faceindex = 0;
    AnimateFace();
    // The top two bits of a second number pick the face, and 3 is turned into 1 because there are
    // three faces: 200 >> 6 = 3 gives 1, and 130 >> 6 = 2 stays 2.
    const int index = (r2 >> 6) == 3 ? 1 : r2 >> 6;
    EXPECT_EQ(progress.faceindex, index);
    EXPECT_EQ(facecount, 0);
    EXPECT_EQ(BarChunk(17, 4), GR_FACE_FIRST + index);

    // While the chain-gun grin plays the timer stands still.
    soundnow = 38;
    // The timer was just reset to 0, so a single counted tic would show up as 1.
    AnimateFace();
    EXPECT_EQ(facecount, 0);
}

}  // namespace
