/*
 * Steps a small level frame by frame. Load and PutPlayer set the scene, then Frame moves doors and
 * the push-wall before the actors. Frame, Find and All walk the list from the player's successor,
 * so the player is left out.
 */
#include "enemy_fixture.h"

#include "br_agent.h"
#include "br_enemy.h"
#include "br_game.h"
#include "br_play.h"
#include "br_world.h"
#include "ks_us.h"

std::vector<EnemySoundCall> EnemyTest::enemysounds;

void EnemyTest::SetUp()
{
    PlayerTest::SetUp();
    enemysounds.clear();
    // Set after the base SetUp, which leaves frametics at 1.
    frametics = 4;
}

void EnemyTest::Load(const TestMap& map, int skill)
{
    PlayerTest::Load(map, skill);
    PutPlayerAt(playeractor->posx, playeractor->posy);
}

void EnemyTest::PutPlayer(int tilex, int tiley) { PutPlayerAt(Centre(tilex), Centre(tiley)); }

void EnemyTest::PutPlayerAt(int32_t posx, int32_t posy)
{
    MoveTestPlayer(posx, posy);
    // Drops 8 of the 16 fraction bits: the centre of tile 10 is 0xA8000, which gives 0xA80.
    plux = static_cast<int16_t>(posx >> 8);
    pluy = static_cast<int16_t>(posy >> 8);
}

void EnemyTest::Frame(bool noise)
{
    noisemade = noise;
    MoveDoors();
    MovePWalls();
    for (objstruct* a = playeractor->nextactor; a; a = a->nextactor)
        RunActor(a);
}

void EnemyTest::Frames(int count)
{
    for (int i = 0; i < count; i++)
        Frame();
}

objstruct* EnemyTest::Find(classtype kind)
{
    for (objstruct* a = playeractor->nextactor; a; a = a->nextactor) {
        if (a->kind == kind)
            return a;
    }
    return nullptr;
}

std::vector<objstruct*> EnemyTest::All(classtype kind)
{
    std::vector<objstruct*> found;
    for (objstruct* a = playeractor->nextactor; a; a = a->nextactor) {
        if (a->kind == kind)
            found.push_back(a);
    }
    return found;
}

void EnemyTest::NextRandom(const std::function<bool(int)>& want)
{
    for (int start = 0; start < 256; start++) {
        randomIndex = start;
        if (want(US_Random())) {
            // The trial draw may have moved the index, so it is put back for the tested code to
            // draw the same byte.
            randomIndex = start;
            return;
        }
    }
    ADD_FAILURE() << "no byte of the random table fits";
}
