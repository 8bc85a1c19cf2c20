// The save and load menus on the Halvard data set, driven by scripted keys: the slot list,
// the overwrite question, the description editor and the quick keys F8 and F9.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "br_game.h"
#include "br_main.h"
#include "br_menu.h"
#include "br_save.h"
#include "ks_vh.h"
#include "menu_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes SlotFile(int slot)
{
    char name[13];
    SaveSlotName(slot, name);
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

int32_t PointsIn(const Bytes& file)
{
    return static_cast<int32_t>(file.at(40) | file.at(41) << 8 | file.at(42) << 16 |
                                static_cast<uint32_t>(file.at(43)) << 24);
}

class SlotMenus : public MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        SetupControlPanel();
        ResetProgress(1, 0);
        newgamerequested = false;
        BuildLevel();
        leavemenus = 0;
        quickslotready = 0;
    }

    void TearDown() override
    {
        resumingsave = false;
        inlevel = false;
        MenuFixture::TearDown();
    }

    // A game with this score saved in the slot, as the menu leaves it.
    static void SaveSlot(int slot, const char* desc, int32_t points)
    {
        const int32_t now = progress.points;
        progress.points = points;
        std::strcpy(savedesc[slot], desc);
        ASSERT_TRUE(SaveGameToSlot(slot, 0, 0));
        saveused[slot] = 1;
        progress.points = now;
    }

    // Keys typed one after another from `at` (ms), each held 50 ms.
    static uint32_t Type(uint32_t at, const std::vector<int>& keys)
    {
        for (int key : keys) {
            script.Key(at, key);
            at += 300;
        }
        return at;
    }
};

TEST_F(SlotMenus, AnEmptySlotCannotBeLoadedAndAUsedOneIs)
{
    SaveSlot(1, "Second", 4321);
    SlotItems.curpos = 0;
    Type(300, {SDLK_RETURN, SDLK_DOWN, SDLK_RETURN});
    EXPECT_TRUE(MenuLoadGame(0)) << "Return on the empty slot left the menu";
    EXPECT_EQ(SlotItems.curpos, 1);
    EXPECT_TRUE(resumingsave) << "the game loop continues the loaded level";
    EXPECT_EQ(leavemenus, 1);
    EXPECT_EQ(progress.points, 4321);
    EXPECT_TRUE(script.empty());
}

TEST_F(SlotMenus, SavingOverAUsedSlotAsksFirst)
{
    SaveSlot(0, "Old", 100);
    const Bytes old = SlotFile(0);
    progress.points = 777;
    SlotItems.curpos = 0;

    Type(300, {SDLK_RETURN, 'n', SDLK_ESCAPE});
    EXPECT_FALSE(MenuSaveGame(0));
    EXPECT_EQ(SlotFile(0), old) << "no returns to the slot list";

    // Yes: the editor starts from the present description.
    Type(300, {SDLK_RETURN, 'y', 'x', SDLK_RETURN});
    EXPECT_TRUE(MenuSaveGame(0));
    EXPECT_STREQ(savedesc[0], "Oldx");
    const Bytes saved = SlotFile(0);
    EXPECT_STREQ(reinterpret_cast<const char*>(saved.data()), "Oldx");
    EXPECT_EQ(PointsIn(saved), 777);
}

TEST_F(SlotMenus, EscapeWhileEditingKeepsTheSlotAndTheMenuOpen)
{
    SaveSlot(2, "Keep", 100);
    const Bytes old = SlotFile(2);
    SlotItems.curpos = 2;
    // Into the editor, change the text, cancel; the menu is still there for another Escape.
    Type(300, {SDLK_RETURN, 'y', SDLK_BACKSPACE, 'z', SDLK_ESCAPE, SDLK_ESCAPE});
    EXPECT_FALSE(MenuSaveGame(0));
    EXPECT_TRUE(script.empty());
    EXPECT_STREQ(savedesc[2], "Keep");
    EXPECT_EQ(saveused[2], 1);
    EXPECT_EQ(SlotFile(2), old);

    // An empty slot stays empty.
    SlotItems.curpos = 3;
    Type(300, {SDLK_RETURN, 'a', SDLK_ESCAPE, SDLK_ESCAPE});
    EXPECT_FALSE(MenuSaveGame(0));
    EXPECT_EQ(saveused[3], 0);
    EXPECT_NE(access("savegam3.hlv", F_OK), 0);
}

TEST_F(SlotMenus, TheDescriptionStopsAt31CharactersAnd121Pixels)
{
    for (int letter : {'i', 'W'}) {
        SCOPED_TRACE(static_cast<char>(letter));
        SlotItems.curpos = letter == 'i' ? 4 : 5;
        uint32_t at = Type(300, {SDLK_RETURN});
        at = Type(at, std::vector<int>(40, letter));
        Type(at, {SDLK_RETURN});
        ASSERT_TRUE(MenuSaveGame(0));
        const char* desc = savedesc[SlotItems.curpos];
        // The editor takes a character while the text is narrower than 121 pixels.
        fontnumber = 0;
        uint16_t width = 0, shorter = 0, height = 0;
        VW_MeasurePropString(desc, &width, &height);
        const std::string head(desc, std::strlen(desc) - 1);
        VW_MeasurePropString(head.c_str(), &shorter, &height);
        EXPECT_LT(shorter, 121);
        if (letter == 'i') {
            EXPECT_EQ(std::strlen(desc), 31u) << "narrow letters stop at the character limit";
            EXPECT_LT(width, 121);
        } else {
            EXPECT_LT(std::strlen(desc), 31u) << "wide letters stop at the width";
            EXPECT_GE(width, 121);
        }
    }
}

TEST_F(SlotMenus, F8SavesIntoTheLastSlotWithoutAMenuOnceASlotWasChosen)
{
    inlevel = true;
    SaveSlot(3, "Quick", 1);
    SlotItems.curpos = 3;
    progress.points = 5555;

    // Before a slot was chosen this run, F8 opens the menu (left with Escape once it has
    // faded in).
    Type(2000, {SDLK_ESCAPE});
    EXPECT_TRUE(CP_CheckQuick(sc_F8));
    EXPECT_EQ(PointsIn(SlotFile(3)), 1);
    EXPECT_TRUE(script.empty());

    // Afterwards it saves at once: no key is given, so a menu would wait for ever.
    quickslotready = 1;
    EXPECT_TRUE(CP_CheckQuick(sc_F8));
    EXPECT_EQ(PointsIn(SlotFile(3)), 5555);
    EXPECT_STREQ(savedesc[3], "Quick");
}

TEST_F(SlotMenus, F9AsksBeforeLoadingTheLastSlot)
{
    inlevel = true;
    SaveSlot(5, "Cellar", 2468);
    SlotItems.curpos = 5;
    quickslotready = 1;
    EXPECT_STREQ(QuickSlotDescription(), "Cellar");

    progress.points = 1;
    Type(300, {'n'});
    EXPECT_TRUE(CP_CheckQuick(sc_F9));
    EXPECT_EQ(progress.points, 1);

    Type(300, {'y'});
    EXPECT_TRUE(CP_CheckQuick(sc_F9));
    EXPECT_EQ(progress.points, 2468);
    EXPECT_FALSE(resumingsave) << "the level goes on in place";

    SlotItems.curpos = 6;
    EXPECT_EQ(QuickSlotDescription(), nullptr) << "an empty slot has nothing to load quickly";
}

TEST_F(SlotMenus, ARefusedFileIsReportedAndTheListStaysOpen)
{
    SaveSlot(7, "Broken", 100);
    Bytes file = SlotFile(7);
    file.resize(5000);
    {
        std::ofstream out("savegam7.hlv", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    progress.points = 9;
    SlotItems.curpos = 7;
    // Return loads and is refused; a key acknowledges the message; Escape leaves.
    Type(300, {SDLK_RETURN, SDLK_SPACE, SDLK_ESCAPE});
    EXPECT_FALSE(MenuLoadGame(0));
    EXPECT_TRUE(script.empty());
    EXPECT_FALSE(resumingsave);
    EXPECT_EQ(progress.points, 9);
}

}  // namespace
