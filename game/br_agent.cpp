/*
 * Runs the player each frame and keeps the numbers and status bar that go with them. The player
 * object's state calls either PlayerThink or PlayerFireThink; BeginFire switches to the second,
 * and the end step of the weapon's script switches back. Both pass the input to ApplySteering,
 * which moves the player through Thrust, SlideMove and CanStandAt, in that order. Health,
 * ammunition, weapons, keys and points live in the shared progress record, and the functions that
 * change them redraw the matching field of the bar. SpawnPlayer has to fill in playeractor's
 * object before the movement and weapon code can use it.
 */
#include "br_agent.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "br_state.h"
#include "br_trig.h"
#include "br_view.h"
#include "br_world.h"
#include "ks_sd.h"
#include "ks_us.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_startstate.h"

// Sum of the speeds given to Thrust since ApplySteering last cleared it, taken before the limit of
// MAXSTEP is applied.
int32_t thrustspeed = 0;
// Steering left over from earlier frames that did not yet make a whole degree.
int16_t anglefrac = 0;
// The player's position without its low eight bits, so that it fits 16 bits; renewed by
// RefreshPlayerSpot after each move under player control.
int16_t plux = 0, pluy = 0;
// While set, SlideMove accepts blocked positions inside fixed bounds.
bool ghostwalk = false;
// Tics gathered towards the next change of the face; setting it to 0 holds the present face
// longer.
int32_t facecount = 0;
// 0 is off; any other value stops the loss of hit points, and 2 also stops the damage flash.
int32_t immortality = 0;

// Both states last for ever: their think runs every frame and the player is never drawn.
statetype playerReadyState = {0, 0, 0, PlayerThink, nullptr, nullptr};
statetype playerFireState = {0, 0, 0, PlayerFireThink, nullptr, nullptr};

// Damage, line checks and sounds go through this table, so replacing an entry of agentcalls
// redirects the player code without touching it.
const agentcalls_t defaultagentcalls = {DamageActor, CheckLine, SD_PlaySound, SD_SoundPlaying};
agentcalls_t agentcalls = defaultagentcalls;

namespace {

int PlaySound(int sound) { return agentcalls.playsound(sound); }

// Corrects by one turn at most, so the argument may be no more than one turn out of range, as a
// facing plus or minus 90 or plus 180 is.
int WrapAngle(int a)
{
    if (a >= ANGLES)
        a -= ANGLES;
    else if (a < 0)
        a += ANGLES;
    return a;
}

// Must follow every change of position that other code is to see, since the tile and the short
// coordinates are copies.
void RefreshPlayerSpot(objstruct* ob)
{
    plux = static_cast<int16_t>(ob->posx >> 8);
    pluy = static_cast<int16_t>(ob->posy >> 8);
    ob->tilex = static_cast<uint16_t>(ob->posx >> TILESHIFT);
    ob->tiley = static_cast<uint16_t>(ob->posy >> TILESHIFT);
}

// Whether the player's square reaches the face of the moving push-wall in the tile it leaves.
bool PushWallFaceBlocks(const objstruct* ob)
{
    // pwallpos counts 64ths of a tile, and the shift by 10 turns them into position units: 16
    // gives 16384, a quarter of 65536. The trailing value counts from the opposite side, 47 << 10
    // = 48128.
    const int32_t leading = (pwallpos << 10);
    const int32_t trailing = ((63 - pwallpos) << 10);
    // The wall has drawn back from the side it started at. Going east or south its face lies at
    // the growing offset from the tile's low edge; going north or west it lies at the shrinking
    // one, and the player stands on the high side.
    switch (pwalldir) {
    case di_north: return ob->posy - PLAYERSIZE <= (pwally << TILESHIFT) + trailing;
    case di_east: return ob->posx + PLAYERSIZE >= (pwallx << TILESHIFT) + leading;
    case di_south: return ob->posy + PLAYERSIZE >= (pwally << TILESHIFT) + leading;
    case di_west: return ob->posx - PLAYERSIZE <= (pwallx << TILESHIFT) + trailing;
    default: return true;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Movement

void SpawnPlayer(int tilex, int tiley, int dir)
{
    objstruct* pl = playeractor;
    pl->kind = playerobj;
    pl->activity = ac_yes;
    pl->tilex = static_cast<uint16_t>(tilex);
    pl->tiley = static_cast<uint16_t>(tiley);
    pl->posx = (tilex << TILESHIFT) + TILEGLOBAL / 2;
    pl->posy = (tiley << TILESHIFT) + TILEGLOBAL / 2;
    pl->curstate = &playerReadyState;
    // Directions count clockwise from north while angles grow anticlockwise from east: 0 gives 90,
    // 1 gives 0, 2 gives -90 and so 270, 3 gives 180.
    int facing = 90 - 90 * dir;
    if (facing < 0)
        facing += ANGLES;
    pl->facing = static_cast<int16_t>(facing);
    // An assignment, so flags left from an earlier use of the object are dropped.
    pl->objflags = FL_NEVERMARK;
    // A step of zero length moves nothing but sets areanumber from the floor under the player, so
    // it comes before InitAreas.
    Thrust(0, 0);
    InitAreas();
}

// Think function of the ready state. Weapon choice, use and fire are handled before the movement,
// so they act from the position and facing of the frame before.
void PlayerThink(objstruct* ob)
{
    if (progress.victoryflag) {
        VictoryDrift();
        return;
    }
    AnimateFace();
    SelectWeapon();
    if (buttondown[BTN_USE])
        UseAhead();
    // Needs a fresh press, whereas UseAhead is called for as long as its button is down and checks
    // for a fresh press itself where that matters.
    if (buttondown[BTN_FIRE] && !buttonprev[BTN_FIRE])
        BeginFire();
    ApplySteering(ob);
    // The step may have ended on an exit tile, which sets the flag inside Thrust; from then on
    // VictoryDrift has control.
    if (progress.victoryflag)
        return;
    RefreshPlayerSpot(ob);
}

// Turns the frame's buttons and steering values into thrusts. The sideways directions come from
// the facing before this frame's turn, the forward and backward thrusts from the facing after it.
void ApplySteering(objstruct* ob)
{
    thrustspeed = 0;
    const int a = ob->facing;
    const int left = WrapAngle(a + ANGLEQUAD);
    const int right = WrapAngle(a - ANGLEQUAD);
    // Keys give a speed per tic, so it is multiplied by the length of the frame; steerx and steery
    // are used as they are.
    const int32_t strafe = frametics * (buttondown[BTN_RUN] ? STRAFEKEYRUNSPEED : STRAFEKEYSPEED);

    if (buttondown[BTN_STRAFELEFT])
        Thrust(left, strafe);
    if (buttondown[BTN_STRAFERIGHT])
        Thrust(right, strafe);

    // With the strafe button down, sideways steering slides the player and leaves both the facing
    // and anglefrac alone.
    if (buttondown[BTN_STRAFE]) {
        if (steerx > 0)
            Thrust(right, steerx * FORWARDFACTOR);
        else if (steerx < 0)
            Thrust(left, -steerx * FORWARDFACTOR);
    } else {
        // Only whole degrees are taken out and the rest stays for the next frame, so slow steering
        // still adds up to a turn. Division rounds towards zero, so the remainder keeps its sign
        // and works alike in both directions.
        anglefrac = static_cast<int16_t>(anglefrac + steerx);
        const int units = anglefrac / TURNDIVISOR;
        anglefrac = static_cast<int16_t>(anglefrac - units * TURNDIVISOR);
        // Subtracted because positive steering turns right and angles grow to the left.
        int facing = ob->facing - units;
        if (facing >= ANGLES)
            facing -= ANGLES;
        if (facing < 0)
            facing += ANGLES;
        ob->facing = static_cast<int16_t>(facing);
    }

    // Negative steery means forward. Backward movement is a thrust in the opposite direction with
    // its own factor.
    if (steery < 0)
        Thrust(ob->facing, -steery * FORWARDFACTOR);
    else if (steery > 0)
        Thrust(WrapAngle(ob->facing + 180), steery * REVERSEFACTOR);
}

// Moves the player along an angle, which must already be wrapped because it indexes the sine and
// cosine tables directly. The tile, area and exit test are brought up to date after each call, so
// several thrusts in one frame build on one another.
void Thrust(int angle, int32_t speed)
{
    objstruct* pl = playeractor;
    if (speed != 0)
        idletics = 0;
    thrustspeed += speed;
    // Limits the single step, not the sum in thrustspeed.
    if (speed >= MAXSTEP + 1)
        speed = MAXSTEP;

    const int32_t dx = FixedMul(speed, cosByDegree[angle]);
    // Map rows grow southwards while angles grow anticlockwise, hence the minus sign: 90 degrees
    // gives a negative dy, which is north.
    const int32_t dy = -FixedMul(speed, sinByDegree[angle]);
    SlideMove(pl, dx, dy);

    pl->tilex = static_cast<uint16_t>(pl->posx >> TILESHIFT);
    pl->tiley = static_cast<uint16_t>(pl->posy >> TILESHIFT);
    pl->areanumber = static_cast<uint8_t>(MapSpot(0, pl->tilex, pl->tiley) - AREATILE);
    if (MapSpot(1, pl->tilex, pl->tiley) == EXITTILE)
        progress.victoryflag = true;
}

// Tries the whole step, then its x part, then its y part, and otherwise stays put; this is what
// lets the player glide along walls. CanStandAt reads the position from the object, so each
// attempt is written there first.
void SlideMove(objstruct* ob, int32_t dx, int32_t dy)
{
    const int32_t bx = ob->posx, by = ob->posy;

    ob->posx = bx + dx;
    ob->posy = by + dy;
    if (CanStandAt(ob))
        return;

    // Without clipping, a blocked position is still accepted strictly between 0x20000 and 0x3F0000
    // on both axes, which keeps the player off the map's edges. Outside that the normal rules
    // apply.
    if (ghostwalk && ob->posx > 0x20000 && ob->posx < 0x3F0000 && ob->posy > 0x20000 &&
        ob->posy < 0x3F0000)
        return;

    // Bumping repeats every frame against a wall, so it stays silent while another sound is
    // playing.
    if (!agentcalls.soundplaying())
        PlaySound(BUMPSND);

    // A step of 3000 east and 5000 north against a wall to the north fails as a whole but succeeds
    // here as 3000 east.
    ob->posx = bx + dx;
    ob->posy = by;
    if (CanStandAt(ob))
        return;

    ob->posx = bx;
    ob->posy = by + dy;
    if (CanStandAt(ob))
        return;

    // Neither part fits, so the starting position is put back.
    ob->posx = bx;
    ob->posy = by;
}

// Tests the player's square in two passes: first the tiles it touches for walls and other solid
// things, then the actors nearby by distance.
bool CanStandAt(objstruct* ob)
{
    // The square reaches PLAYERSIZE to each side of the position, so it can touch more than one
    // tile per axis.
    int xl = (ob->posx - PLAYERSIZE) >> TILESHIFT;
    int yl = (ob->posy - PLAYERSIZE) >> TILESHIFT;
    int xh = (ob->posx + PLAYERSIZE) >> TILESHIFT;
    int yh = (ob->posy + PLAYERSIZE) >> TILESHIFT;

    for (int y = yl; y <= yh; y++) {
        for (int x = xl; x <= xh; x++) {
            // A position off the map is never free (the map's edge is always wall).
            if (!OnMap(x, y))
                return false;
            const uintptr_t cell = tileowner[x][y];
            // Actors do not fill their tile; the second pass judges them by their real position.
            if (cell == 0 || OwnerIsActor(cell))
                continue;
            // The tile a push-wall is leaving is only partly filled, so the position of its face
            // decides instead of the whole tile.
            if (tilegrid[x][y] == DOORSIDEBIT && x == pwallx && y == pwally) {
                if (PushWallFaceBlocks(ob))
                    return false;
                continue;
            }
            return false;
        }
    }

    // An actor standing one tile further out can still be within MINACTORDIST, so the range grows
    // by a tile on each side, held to the map because the second pass indexes the grid without
    // asking OnMap.
    if (xl > 0)
        xl--;
    if (yl > 0)
        yl--;
    if (xh < MAPSIZE - 1)
        xh++;
    if (yh < MAPSIZE - 1)
        yh++;
    for (int y = yl; y <= yh; y++) {
        for (int x = xl; x <= xh; x++) {
            const uintptr_t cell = tileowner[x][y];
            if (!OwnerIsActor(cell))
                continue;
            const objstruct* check = OwnerActor(cell);
            // Actors that cannot be shot do not block the way.
            if (check == ob || !(check->objflags & FL_SHOOTABLE))
                continue;
            // Both axes must be close, which makes the blocked zone a square around the actor,
            // borders included.
            if (std::abs(ob->posx - check->posx) <= MINACTORDIST &&
                std::abs(ob->posy - check->posy) <= MINACTORDIST)
                return false;
        }
    }
    return true;
}

// Replaces player control once the victory flag is set: turns to face south at 3 degrees per tic
// while gliding north. From 300 with frames of 4 tics the facing goes 288, 276, 270. Positions are
// changed directly, with no collision test.
void VictoryDrift()
{
    objstruct* pl = playeractor;
    if (pl->facing > 270) {
        pl->facing = static_cast<int16_t>(pl->facing - 3 * frametics);
        if (pl->facing < 270)
            pl->facing = 270;
    } else if (pl->facing < 270) {
        pl->facing = static_cast<int16_t>(pl->facing + 3 * frametics);
        if (pl->facing > 270)
            pl->facing = 270;
    }

    // tiley is not updated during the drift, so the target stays put from frame to frame;
    // computing it from posy would make it run ahead of the player.
    const int32_t target = ((pl->tiley - 5) << TILESHIFT) - 0x3000;
    if (pl->posy > target) {
        pl->posy -= 4096 * frametics;
        if (pl->posy < target)
            pl->posy = target;
    }
}

// ---------------------------------------------------------------------------------------
// Using things and weapons

// {tics, action, frame}; actions: 0 nothing, 1 shoot, 2 stab, 3 repeat, 4 shoot and repeat,
// -1 end. Only the first four steps of each weapon are ever reached.
const attackstep_t attackScript[4][14] = {
    {{6, 0, 1}, {6, 2, 2}, {6, 0, 3}, {6, -1, 4}},
    {{6, 0, 1}, {6, 1, 2}, {6, 0, 3}, {6, -1, 4}},
    {{6, 0, 1}, {6, 1, 2}, {6, 3, 3}, {6, -1, 4}},
    {{6, 0, 1}, {6, 1, 2}, {6, 4, 3}, {6, -1, 4}},
};

// Acts on the tile in front of the player, chosen by the quarter the facing lies in. At the
// borders, 45 counts as north, 135 as west, and 225 and 315 as south.
void UseAhead()
{
    const objstruct* pl = playeractor;
    const int f = pl->facing;
    int x = pl->tilex, y = pl->tiley;
    int dir;
    bool maySwitch;
    if (f < 45 || f > 315) {
        x++;
        dir = di_east;
        // Lift switches answer only when faced from the east or west direction.
        maySwitch = true;
    } else if (f < 135) {
        y--;
        dir = di_north;
        maySwitch = false;
    } else if (f < 225) {
        x--;
        dir = di_west;
        maySwitch = true;
    } else {
        y++;
        dir = di_south;
        maySwitch = false;
    }
    if (!OnMap(x, y))
        return;

    const uint8_t c = tilegrid[x][y];
    // Checked before the tile itself and without asking for a fresh press, so a held button also
    // starts a push-wall the player walks up to.
    if (MapSpot(1, x, y) == PUSHABLETILE) {
        PushWall(x, y, dir);
        return;
    }
    if (!buttonprev[BTN_USE] && c == ELEVATORTILE && maySwitch) {
        // Marks the press as used, so the same press does not trigger again.
        buttonprev[BTN_USE] = true;
        // The next tile number takes the switch's place, which also stops it matching ELEVATORTILE
        // again.
        tilegrid[x][y]++;
        // The floor the player stands on, not the switch, decides which exit is taken.
        exitreason = MapSpot(0, pl->tilex, pl->tiley) == ALTELEVATORTILE ? EXIT_SECRETLEVEL
                                                                         : EXIT_LEVELDONE;
        PlaySound(LIFTSWITCHSND);
        SD_WaitSoundDone();
        return;
    }
    if (!buttonprev[BTN_USE] && (c & DOORTILEBIT)) {
        buttonprev[BTN_USE] = true;
        // Without the marker bit, the tile value is the door's number.
        OperateDoor(c & ~DOORTILEBIT);
        return;
    }
    PlaySound(NOTHINGTOUSESND);
}

void SelectWeapon()
{
    // With no rounds left the choice is locked.
    if (progress.rounds == 0)
        return;
    int32_t next;
    if (buttondown[BTN_NEXTWEAPON] && !buttonprev[BTN_NEXTWEAPON]) {
        // Steps through the owned weapons and wraps round: with bestgun 2, next after 2 is 0 and
        // previous before 0 is 2.
        next = progress.gun + 1;
        if (next > progress.bestgun)
            next = 0;
    } else if (buttondown[BTN_PREVWEAPON] && !buttonprev[BTN_PREVWEAPON]) {
        next = progress.gun - 1;
        if (next < 0)
            next = progress.bestgun;
    } else {
        next = -1;
        // Relies on the weapon buttons being numbered in sequence. Weapons above bestgun are
        // ignored, and the lowest held button wins.
        for (int i = 0; i <= progress.bestgun && i < 4; i++) {
            if (buttondown[BTN_WEAPON1 + i]) {
                next = i;
                break;
            }
        }
        if (next < 0)
            return;
    }
    // pickedgun remembers the wish; gun may drop to 0 when the rounds run out and is set back from
    // pickedgun later.
    progress.pickedgun = progress.gun = next;
    DrawWeapon();
}

// Loads the first step of the script for the current weapon. PlayerFireThink counts its tics down
// from there.
void BeginFire()
{
    buttonprev[BTN_FIRE] = true;
    playeractor->curstate = &playerFireState;
    progress.firestage = 0;
    progress.firetics = attackScript[progress.gun][0].tics;
    progress.gunframe = attackScript[progress.gun][0].frame;
}

// Think function of the firing state: the player still moves, while the attack script advances by
// the tics that have passed.
void PlayerFireThink(objstruct* ob)
{
    AnimateFace();
    if (progress.victoryflag) {
        VictoryDrift();
        return;
    }
    // A press begun during the attack is ignored for this frame. A fire button held since
    // BeginFire stays down, which the repeating steps rely on.
    if (buttondown[BTN_USE] && !buttonprev[BTN_USE])
        buttondown[BTN_USE] = false;
    if (buttondown[BTN_FIRE] && !buttonprev[BTN_FIRE])
        buttondown[BTN_FIRE] = false;

    ApplySteering(ob);
    if (progress.victoryflag)
        return;
    RefreshPlayerSpot(ob);

    progress.firetics = static_cast<int16_t>(progress.firetics - frametics);
    // A long frame can finish several steps. With 6 tics left and a frame of 14, the count goes to
    // -8, step 0 ends and makes it -2, step 1 fires and makes it 4.
    while (progress.firetics <= 0) {
        const attackstep_t& s = attackScript[progress.gun][progress.firestage];
        bool shoot = false;
        switch (s.action) {
        case -1:
            // Back to the ready state. Without rounds the knife comes out, and pickedgun is left
            // alone so that GiveAmmo can bring the chosen weapon back.
            ob->curstate = &playerReadyState;
            if (progress.rounds == 0) {
                progress.gun = 0;
                DrawWeapon();
            } else if (progress.gun != progress.pickedgun) {
                progress.gun = progress.pickedgun;
                DrawWeapon();
            }
            progress.firestage = progress.gunframe = 0;
            return;
        case 4:
            if (progress.rounds != 0) {
                // Going back 2 and then forward 1 below leads from step 2 to step 1, which shoots
                // as well, so a held button fires every 6 tics. Action 3 repeats without shooting
                // and so fires every 12.
                if (buttondown[BTN_FIRE])
                    progress.firestage = static_cast<int16_t>(progress.firestage - 2);
                shoot = true;
            }
            break;
        case 1:
            // With nothing to shoot, the following step is skipped and the script goes straight to
            // its end.
            if (progress.rounds == 0)
                progress.firestage++;
            else
                shoot = true;
            break;
        case 2:
            StabNearest(ob);
            break;
        case 3:
            if (progress.rounds != 0 && buttondown[BTN_FIRE])
                progress.firestage = static_cast<int16_t>(progress.firestage - 2);
            break;
        default:
            break;
        }
        if (shoot) {
            ShootNearest(ob);
            progress.rounds--;
            DrawAmmo();
        }
        progress.firetics = static_cast<int16_t>(progress.firetics + s.tics);
        progress.firestage++;
        // The end step returns above, so firestage stays within the four steps filled in.
        progress.gunframe = attackScript[progress.gun][progress.firestage].frame;
    }
}

namespace {

// The shootable actor seen last frame nearest in depth whose sprite lies near the view's
// centre; on equal depths the first in the list.
objstruct* NearestTarget()
{
    objstruct* best = nullptr;
    for (objstruct* check = playeractor->nextactor; check; check = check->nextactor) {
        if ((check->objflags & (FL_SHOOTABLE | FL_VISABLE)) != (FL_SHOOTABLE | FL_VISABLE))
            continue;
        if (std::abs(check->projx - viewMidX) >= aimSlack)
            continue;
        if (!best || check->relx < best->relx)
            best = check;
    }
    return best;
}

}  // namespace

// Reaches only targets with a depth of up to 0x18000; the sound plays even when nothing is hit. A
// roll of 200 does 200 >> 4 = 12 damage.
void StabNearest(objstruct*)
{
    PlaySound(KNIFESND);
    objstruct* target = NearestTarget();
    if (target && target->relx <= 0x18000)
        agentcalls.damageactor(target, US_Random() >> 4);
}

void ShootNearest(objstruct*)
{
    // Entry 0 is a filler, as the script of weapon 0 has no shooting step.
    static constexpr int gunsound[4] = {-1, PISTOLSND, MACHINEGUNSND, CHAINGUNSND};
    PlaySound(gunsound[progress.gun]);
    // Set before looking for a target, so a shot that hits nothing still counts as noise.
    noisemade = true;

    objstruct* target = NearestTarget();
    if (!target || !agentcalls.checkline(target))
        return;
    const objstruct* pl = playeractor;
    // Distance in tiles along the longer axis; diagonals count no extra.
    const int d = std::max(std::abs(target->tilex - pl->tilex), std::abs(target->tiley - pl->tiley));
    int damage;
    if (d < 2) {
        damage = US_Random() / 4;
    } else if (d < 4) {
        damage = US_Random() / 6;
    } else {
        // Far shots can miss, more often with distance: at 10 tiles a roll of 119 gives 9 and
        // misses, 120 gives 10 and hits. The damage takes a second roll.
        if (US_Random() / 12 < d)
            return;
        damage = US_Random() / 6;
    }
    agentcalls.damageactor(target, damage);
}

// ---------------------------------------------------------------------------------------
// Status bar

namespace {

// The fields are not drawn while the view covers the bar, except for the redraw over it.
bool BarHidden() { return ViewFillsScreen() && inlevel; }

}  // namespace

void StatusDrawLatch(int x, int y, int chunk)
{
    // Game logic may run before the latches exist (a world driven without the start-up).
    if (!latchpics[2 + chunk - GR_FIRST_LATCHPIC])
        return;
    // y counts rows within a bar 40 rows high at the bottom of the screen: with height 400 and
    // scale 2, y 16 lands at 400 - 2 * 24 = 352.
    LatchDrawPicScaledCoord(
        static_cast<int>(((screenWidth - scaleFactor * 320) >> 4) + x * scaleFactor),
        static_cast<int>(screenHeight - scaleFactor * (40 - y)), chunk);
}

// Right-aligns the number with blanks in front. One that is too long keeps its last digits: 123 in
// width 2 shows 23.
void StatusDrawNumber(int x, int y, int width, int32_t number)
{
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%d", number);
    while (length < width) {
        StatusDrawLatch(x, y, GR_DIGIT_BLANK);
        x++;
        width--;
    }
    for (int i = length > width ? length - width : 0; i < length; i++) {
        // A minus sign (lives run out) has no picture of its own: it shows blank.
        const bool digit = text[i] >= '0' && text[i] <= '9';
        StatusDrawLatch(x, y, digit ? GR_DIGIT_0 + (text[i] - '0') : GR_DIGIT_BLANK);
        x++;
    }
}

void StatusDrawFace(int chunk) { StatusDrawLatch(17, 4, chunk); }

void DrawFace()
{
    if (BarHidden())
        return;
    if (agentcalls.soundplaying() == CHAINGUNPICKUPSND)
        StatusDrawFace(GR_FACE_GRIN);
    else if (progress.hitpoints == 0)
        StatusDrawFace(GR_FACE_DEAD);
    else if (immortality != 0)
        StatusDrawFace(GR_FACE_GOD_FIRST + progress.faceindex);
    else
        StatusDrawFace(GR_FACE_FIRST + 3 * ((100 - progress.hitpoints) / 16) + progress.faceindex);
}

void AnimateFace()
{
    if (agentcalls.soundplaying() == CHAINGUNPICKUPSND)
        return;
    facecount += frametics;
    // The longer the face has stayed, the more likely the roll falls below the count, so the
    // changes come at irregular times.
    if (facecount > US_Random()) {
        progress.faceindex = static_cast<int16_t>(US_Random() >> 6);
        // Three pictures exist per group, so a roll of 3 is turned into 1, which comes up more
        // often.
        if (progress.faceindex == 3)
            progress.faceindex = 1;
        facecount = 0;
        DrawFace();
    }
}

void DrawHealth()
{
    if (!BarHidden())
        StatusDrawNumber(21, 16, 3, progress.hitpoints);
}

void DrawLevel()
{
    if (!BarHidden())
        StatusDrawNumber(2, 16, 2, progress.levelnum == 20 ? 18 : progress.levelnum + 1);
}

void DrawLives()
{
    if (!BarHidden())
        StatusDrawNumber(14, 16, 1, progress.livesleft);
}

void DrawScore()
{
    if (!BarHidden())
        StatusDrawNumber(6, 16, 6, progress.points);
}

void DrawWeapon()
{
    if (!BarHidden() && progress.gun >= 0 && progress.gun < 4)
        StatusDrawLatch(32, 8, GR_WEAPON_FIRST + progress.gun);
}

void DrawKeys()
{
    if (BarHidden())
        return;
    StatusDrawLatch(30, 4, (progress.keys & 1) ? GR_KEY_GOLD : GR_KEY_NONE);
    StatusDrawLatch(30, 20, (progress.keys & 2) ? GR_KEY_SILVER : GR_KEY_NONE);
}

void DrawAmmo()
{
    if (!BarHidden())
        StatusDrawNumber(27, 16, 2, progress.rounds);
}

// ---------------------------------------------------------------------------------------
// Changes of the player's state

void TakeDamage(int points, objstruct* attacker)
{
    if (progress.victoryflag)
        return;
    // The lowest skill takes a quarter of the damage: 20 becomes 5.
    if (progress.skill == 0)
        points >>= 2;
    if (immortality == 0)
        progress.hitpoints = static_cast<int16_t>(progress.hitpoints - points);
    if (progress.hitpoints <= 0) {
        progress.hitpoints = 0;
        exitreason = EXIT_DIED;
        // The attacker may be null, as it is when the damage comes from the debug key.
        killeractor = attacker;
    }
    if (immortality != 2)
        FlashDamage(points);
    DrawHealth();
    DrawFace();
    // Drawn over the face from DrawFace; clearing the count keeps it up for a while.
    if (points > 30 && progress.hitpoints != 0 && immortality == 0 && !ViewFillsScreen()) {
        StatusDrawFace(GR_FACE_OUCH);
        facecount = 0;
    }
}

void HealSelf(int points)
{
    progress.hitpoints = static_cast<int16_t>(std::min(progress.hitpoints + points, 100));
    DrawHealth();
    DrawFace();
}

void GivePoints(int32_t points)
{
    progress.points += points;
    // A loop, since one large award can pass more than one threshold.
    while (progress.points >= progress.extralifeat) {
        progress.extralifeat += EXTRAPOINTS;
        GiveExtraMan();
    }
    DrawScore();
}

void GiveExtraMan()
{
    if (progress.livesleft < 9)
        progress.livesleft++;
    DrawLives();
    PlaySound(EXTRALIFESND);
}

void GiveAmmo(int rounds)
{
    // An empty player had fallen back to the knife, so the chosen weapon returns. In the later
    // steps of an attack the script's end does this instead.
    if (progress.rounds == 0 && progress.firestage == 0) {
        progress.gun = progress.pickedgun;
        DrawWeapon();
    }
    progress.rounds = static_cast<int16_t>(std::min(progress.rounds + rounds, 99));
    DrawAmmo();
}

void GiveWeapon(int weapon)
{
    // Ammunition comes even with a weapon already owned; only a better one is drawn and selected.
    GiveAmmo(6);
    if (weapon > progress.bestgun) {
        progress.bestgun = progress.gun = progress.pickedgun = weapon;
        DrawWeapon();
    }
}

void GiveKey(int key)
{
    progress.keys = static_cast<int16_t>(progress.keys | (1 << key));
    DrawKeys();
}

namespace {

enum refusal_t : uint8_t { rf_never, rf_healthover10, rf_fullhealth, rf_fullammo };

struct bonusrule_t {
    br_stat_t item;
    refusal_t refused;
    int16_t sound;  // -1: none
};

constexpr bonusrule_t bonusrules[] = {
    {bo_gibs, rf_healthover10, GIBSSND},
    {bo_alpo, rf_fullhealth, FOODSND},
    {bo_firstaid, rf_fullhealth, FIRSTAIDSND},
    {bo_key1, rf_never, KEYSND},
    {bo_key2, rf_never, KEYSND},
    {bo_key3, rf_never, KEYSND},
    {bo_key4, rf_never, KEYSND},
    {bo_cross, rf_never, CROSSSND},
    {bo_chalice, rf_never, CHALICESND},
    {bo_bible, rf_never, BOOKSND},
    {bo_crown, rf_never, CROWNSND},
    {bo_clip, rf_fullammo, AMMOSND},
    {bo_clip2, rf_fullammo, AMMOSND},
    {bo_machinegun, rf_never, MACHINEGUNPICKUPSND},
    {bo_chaingun, rf_never, CHAINGUNPICKUPSND},
    {bo_food, rf_fullhealth, FOODSND},
    {bo_fullheal, rf_never, EXTRALIFESND},
    {bo_25clip, rf_fullammo, AMMOBOXSND},
    {bo_relic, rf_never, -1},
};

bool Refused(refusal_t r)
{
    switch (r) {
    case rf_healthover10: return progress.hitpoints > 10;
    case rf_fullhealth: return progress.hitpoints == 100;
    case rf_fullammo: return progress.rounds == 99;
    default: return false;
    }
}

void FindTreasure(int32_t points)
{
    GivePoints(points);
    progress.treasurefound++;
}

}  // namespace

// Picks up an item on the floor. An unknown or refused item returns before anything changes, so it
// stays where it is.
void GetBonus(statobj_t* stat)
{
    const bonusrule_t* rule = nullptr;
    for (const bonusrule_t& r : bonusrules)
        if (r.item == stat->itemnumber)
            rule = &r;
    if (!rule || Refused(rule->refused))
        return;

    const br_stat_t item = rule->item;
    const bool isKey = item >= bo_key1 && item <= bo_key4;
    if (isKey)
        GiveKey(item - bo_key1);
    if (rule->sound >= 0)
        PlaySound(rule->sound);

    switch (item) {
    case bo_gibs: HealSelf(1); break;
    case bo_alpo: HealSelf(4); break;
    case bo_firstaid: HealSelf(25); break;
    case bo_cross: FindTreasure(100); break;
    case bo_chalice: FindTreasure(500); break;
    case bo_bible: FindTreasure(1000); break;
    case bo_crown: FindTreasure(5000); break;
    case bo_clip: GiveAmmo(8); break;
    case bo_clip2: GiveAmmo(4); break;
    case bo_machinegun: GiveWeapon(2); break;
    case bo_chaingun:
        GiveWeapon(3);
        if (!ViewFillsScreen())
            StatusDrawFace(GR_FACE_GRIN);
        facecount = 0;
        break;
    case bo_food: HealSelf(10); break;
    case bo_fullheal:
        // Anyone alive has at least 1 hit point, so 99 more reach the limit of 100.
        HealSelf(99);
        GiveAmmo(25);
        GiveExtraMan();
        progress.treasurefound++;
        break;
    case bo_25clip: GiveAmmo(25); break;
    case bo_relic:
        relictaken = true;
        relicx = playeractor->posx;
        relicy = playeractor->posy;
        relicangle = playeractor->facing;
        exitreason = EXIT_LEVELDONE;
        break;
    default: break;
    }

    FlashBonus();
    // Marks the item as gone; the debug count treats -1 as not in use.
    stat->spritenum = -1;
}

// ---------------------------------------------------------------------------------------
// Start state

namespace {
// Defined after the variables it lists, because objects in one source file are initialised in
// order and the start values must exist first.
const PL_StartState startState(
    thrustspeed, anglefrac, plux, pluy, ghostwalk, facecount, immortality, playerReadyState,
    playerFireState, agentcalls);
}  // namespace

void ResetPlayer()
{
    startState.Restore();
}
