/*
 * Places sounds in stereo around the viewer and keeps them placed while they play. GameSound
 * reports each sound to a hook and sends positional ones through PlaySoundAt, which turns a map
 * point into a left and right attenuation, starts the sound and remembers the point under its
 * channel. RefreshSoundPositions then works out the pair again for the active channels, as the eye
 * may have moved since. The pair travels in the globals leftattn and rightattn, which each
 * computation overwrites, so it must be used before the next one.
 */
#include <cstdlib>

#include "br_game.h"
#include "br_trig.h"
#include "br_view.h"
#include "ks_sd.h"
#include "pl_startstate.h"

soundspot_t soundspots[SD_MIXCHANNELS];
int32_t leftattn = 0, rightattn = 0;

// Rows 8 to 14 are silent on both sides.
constexpr uint8_t leftattntable[15][30] = {
    {8, 8, 8, 8, 8, 8, 8, 8, 5, 3, 1, 0, 0, 0, 0, 0, 6, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 6, 4, 2, 0, 0, 0, 0, 0, 4, 6, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 6, 4, 2, 1, 0, 0, 0, 1, 4, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 7, 5, 3, 2, 1, 0, 1, 2, 4, 5, 6, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 6, 5, 3, 3, 2, 2, 3, 4, 5, 6, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 7, 6, 5, 4, 4, 4, 4, 5, 6, 6, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 7, 6, 6, 5, 5, 5, 6, 6, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 7, 7, 6, 6, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
};

// Both tables are indexed by distance along the view axis, then by sideways offset plus 15. A
// larger number is quieter, and 8 is silence.
constexpr uint8_t rightattntable[15][30] = {
    {8, 8, 8, 8, 8, 8, 8, 7, 7, 7, 7, 7, 7, 6, 0, 0, 0, 0, 0, 1, 3, 5, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 7, 7, 7, 7, 7, 6, 4, 0, 0, 0, 0, 0, 2, 4, 6, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 7, 7, 7, 7, 6, 6, 4, 1, 0, 0, 0, 1, 2, 4, 6, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 7, 7, 7, 7, 6, 5, 4, 2, 1, 0, 1, 2, 3, 5, 7, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 7, 7, 7, 6, 5, 4, 3, 2, 2, 3, 3, 5, 6, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 7, 7, 7, 6, 6, 5, 4, 4, 4, 4, 5, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 7, 7, 7, 6, 6, 5, 5, 5, 6, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 7, 7, 7, 6, 6, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
};

// Turns the point into view coordinates and looks up both ears. A source in line with the eye (d
// 0, s 0) reads column 15 and gets 0 and 0; one tile to the right (s 1) reads column 16 and gets 6
// on the left and 0 on the right.
void ComputeStereoPosition(int32_t x, int32_t y)
{
    const int32_t gx = x - eyeX;
    const int32_t gy = y - eyeY;

    // Distance along the view axis and offset across it, in whole tiles (floored).
    int32_t d = (FixedMul(gx, eyeCos) - FixedMul(gy, eyeSin)) >> 16;
    int32_t s = (FixedMul(gy, eyeCos) + FixedMul(gx, eyeSin)) >> 16;

    if (s >= 15)
        s = 14;
    // The limits differ because the 30 columns run from -15 to 14: s + 15 then stays within 0 to
    // 29.
    if (s <= -15)
        s = -15;
    // The sign is dropped, so a source behind the viewer sounds like one as far in front.
    d = std::abs(d);
    if (d >= 15)
        d = 14;

    leftattn = leftattntable[d][s + 15];
    rightattn = rightattntable[d][s + 15];
}

namespace {

// The sound layer's notice that a channel has stopped, on the mixer's thread.
void ReleaseSoundSpot(int channel)
{
    soundspots[channel].active.store(0, std::memory_order_relaxed);
}

}  // namespace

void PlaySoundAt(int sound, int32_t x, int32_t y)
{
    // Asked for here, where spots become active, so the spot is freed when its channel stops
    // however the layers were started.
    SD_SetChannelDoneNotice(ReleaseSoundSpot);
    ComputeStereoPosition(x, y);
    // The position goes to the sound layer before the sound starts, so it doesn't begin at another
    // sound's place.
    SD_PositionSound(leftattn, rightattn);
    const int c = SD_PlaySound(sound);
    if (c == 0)
        return;
    // SD_PlaySound's result counts channels from one, with 0 for no channel, while the spots and
    // SD_SetPosition count from zero.
    soundspot_t& spot = soundspots[c - 1];
    spot.spotx = x;
    spot.spoty = y;
    spot.active.store(1, std::memory_order_relaxed);
}

// The default hook does nothing, so GameSound can call it without testing for null.
const gamesoundcalls_t defaultgamesoundcalls = {[](int, bool, int32_t, int32_t) {}};
gamesoundcalls_t gamesoundcalls = defaultgamesoundcalls;

void GameSound(int sound, bool positional, int32_t x, int32_t y)
{
    gamesoundcalls.heard(sound, positional, x, y);
    if (positional)
        PlaySoundAt(sound, x, y);
    else
        SD_PlaySound(sound);
}

void RefreshSoundPositions()
{
    for (int i = 0; i < SD_MIXCHANNELS; i++) {
        if (!soundspots[i].active.load(std::memory_order_relaxed))
            continue;
        ComputeStereoPosition(soundspots[i].spotx, soundspots[i].spoty);
        SD_SetPosition(i, leftattn, rightattn);
    }
}

// ---------------------------------------------------------------------------------------
// Start state

namespace {
// Defined below the variables it covers, because objects in one file are initialised in order and
// it has to see their starting values.
const PL_StartState startState(leftattn, rightattn, gamesoundcalls);
}  // namespace

void ResetPositionalSound()
{
    startState.Restore();
    // The spots hold atomics, which cannot be copied, so they are cleared by hand instead of being
    // part of startState.
    for (soundspot_t& spot : soundspots) {
        spot.active.store(0);
        spot.spotx = spot.spoty = 0;
    }
}
