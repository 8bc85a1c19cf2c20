// A small level with the player in it, a screen with stand-in status-bar pictures, and the
// calls the player makes into sound and the enemies recorded.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "br_def.h"
#include "world_maps.h"
#include "br_agent.h"
#include "pl_calls.h"

struct Hit {
    objstruct* actor;
    int damage;
};

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the map (the player placed by its object code) and clears the controls.
    void Load(const TestMap& map, int skill = 2);
    // A shootable enemy at a 16.16 position, added to the actor list and marked in tileowner.
    objstruct* AddEnemy(int32_t posx, int32_t posy, uint32_t flags = FL_SHOOTABLE);
    // The chunk last drawn in the status-bar slot at 8-pixel column x, row y of the bar.
    static int BarChunk(int x, int y);
    // A number field as text: ' ' for the blank digit, '?' for anything not a digit.
    static std::string BarNumber(int x, int width);

    // The enemy and sound calls the player makes, replaced in SetUp.
    PL_CallsGuard<agentcalls_t> agentGuard{agentcalls, defaultagentcalls};

public:
    static std::vector<int> sounds;  // every sound the player asked for, in order
    static std::vector<Hit> hits;
    static uint16_t soundnow;        // what the sound layer reports as playing
    static bool lineclear;
};

// A map with a 5 x 5 room of area 1 whose centre is (10, 10); the player's code is put there.
TestMap RoomMap(int playerdir = 1);
