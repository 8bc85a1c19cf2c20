// Small levels with the player and enemies in them, run frame by frame on the virtual clock
// with the random table at a chosen place, and the sounds enemies ask for recorded.
#pragma once
#include <functional>
#include <vector>

#include "br_def.h"
#include "br_game.h"
#include "pl_calls.h"
#include "player_fixture.h"

struct EnemySoundCall {
    int sound;
    bool positional;
};

class EnemyTest : public PlayerTest {
protected:
    void SetUp() override;

    // Loads the map like the player's tests do, then places the player on his tile again so
    // that his sight-line position is set too.
    void Load(const TestMap& map, int skill = 2);

    // Puts the player at the centre of a tile (or at a 16.16 position) with its area, the
    // connected areas and the 1/256-tile position that sight lines use.
    static void PutPlayer(int tilex, int tiley);
    static void PutPlayerAt(int32_t posx, int32_t posy);
    // One frame of the world: doors, the push-wall, then every actor but the player. `noise`
    // stands for the player firing during this frame.
    static void Frame(bool noise = false);
    static void Frames(int count);
    // The first actor of a class in the live list, or null.
    static objstruct* Find(classtype kind);
    static std::vector<objstruct*> All(classtype kind);
    // Places the random table so that the next byte drawn is the first one `want` accepts.
    static void NextRandom(const std::function<bool(int)>& want);

public:
    static std::vector<EnemySoundCall> enemysounds;

private:
    PL_CallsGuard<gamesoundcalls_t> soundGuard{
        gamesoundcalls, defaultgamesoundcalls, {[](int sound, bool positional, int32_t, int32_t) {
            enemysounds.push_back({sound, positional});
        }}};
};

constexpr int32_t Centre(int tile) { return (tile << 16) + 0x8000; }
