// The save and load menus: the slot screen, the description editor, and the quick save and
// load of the slot under the cursor.
#include <cstring>

#include "br_agent.h"
#include "br_game.h"
#include "br_main.h"
#include "br_menu.h"
#include "br_play.h"
#include "br_save.h"
#include "ks_ca.h"
#include "ks_in.h"
#include "ks_sd.h"
#include "ks_us.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_startstate.h"

// Lets the player pick one of ten slots to load from or save to. HandleMenu moves the cursor and
// calls MarkSlot to light the slot, while the descriptions come from savedesc and saveused through
// PrintSlot. SlotItems.curpos outlives the menu and doubles as the quick slot, so a quick call
// acts on the slot last pointed at. EnterSlotMenu and LeaveSlotMenu must be paired, because they
// swap the main menu title for this screen's graphics and back.
CP_iteminfo SlotItems = {85, 55, 10, 0, 24};
CP_itemtype SlotMenu[10] = {{1, "", nullptr}, {1, "", nullptr}, {1, "", nullptr},
                            {1, "", nullptr}, {1, "", nullptr}, {1, "", nullptr},
                            {1, "", nullptr}, {1, "", nullptr}, {1, "", nullptr},
                            {1, "", nullptr}};
// The slot drawn highlighted at present; MarkSlot needs it to restore that slot's normal colour.
int32_t litslot = 0;

namespace {

constexpr int kSlotMenuFirst = GR_DISK_A;  // the disk frames and the two titles
constexpr int kSlotMenuLast = GR_SAVE_TITLE;
// One byte of the description is kept for the terminating zero.
constexpr int kDescChars = SAVEDESCSIZE - 1;
// Text starts at column 111, so it ends by 232, inside the field that runs to 244.
constexpr int kDescPixels = 121;

int SlotRow(int slot) { return 56 + MENUROWHEIGHT * slot; }

// Clears only the inside of the frame: columns 110 to 244 lie between the outline's edges at 109
// and 245.
void BlankSlotField(int slot) { VWB_Bar(110, SlotRow(slot), 135, 10, BKGDCOLOR); }

void EnterSlotMenu(bool saving)
{
    if (grsegs[GR_MAINMENU_TITLE])
        UNCACHEGRCHUNK(GR_MAINMENU_TITLE);
    CacheLump(kSlotMenuFirst, kSlotMenuLast);
    DrawSlotScreen(saving);
}

void LeaveSlotMenu()
{
    MenuFadeOut();
    UnCacheLump(kSlotMenuFirst, kSlotMenuLast);
    CA_CacheGrChunk(GR_MAINMENU_TITLE);
}

bool QuickSlotUsed()
{
    // The range check comes first, since curpos is used as an index into saveused.
    return SlotItems.curpos >= 0 && SlotItems.curpos < NUMSAVESLOTS && saveused[SlotItems.curpos];
}

}  // namespace

void SaveGameMessage(const char* text)
{
    // Message switches to font 1, so the caller's font is put back afterwards.
    const int32_t font = fontnumber;
    Message(text);
    IN_ClearKeysDown();
    IN_Ack();
    fontnumber = font;
}

const char* QuickSlotDescription() { return QuickSlotUsed() ? savedesc[SlotItems.curpos] : nullptr; }

void DrawSlotScreen(bool saving)
{
    ClearMScreen();
    fontnumber = 1;
    VWB_DrawPic(112, 184, GR_MENU_KEYSTRIP);
    DrawWindow(75, 50, 175, 140, BKGDCOLOR);
    DrawStripes(10);
    VWB_DrawPic(60, 0, saving ? GR_SAVE_TITLE : GR_LOAD_TITLE);
    for (int slot = 0; slot < NUMSAVESLOTS; slot++)
        PrintSlot(slot, TEXTCOLOR);
    DrawMenu(&SlotItems, SlotMenu);
    VH_UpdateScreen();
    MenuFadeIn();
    WaitKeyUp();
}

void PrintSlot(int slot, int colour)
{
    SETFONTCOLOR(colour, BKGDCOLOR);
    DrawOutline(109, SlotRow(slot) - 1, 136, 11, colour, colour);
    textX = 111;
    textY = static_cast<uint16_t>(SlotRow(slot));
    fontnumber = 0;
    US_PrintText(saveused[slot] ? savedesc[slot] : "      - empty -");
    fontnumber = 1;
}

void MarkSlot(int slot)
{
    // The old slot is drawn first; when both are the same slot, it still ends up highlighted.
    PrintSlot(litslot, TEXTCOLOR);
    PrintSlot(slot, HIGHLIGHT);
    litslot = slot;
}

void DrawDiskBox(bool saving)
{
    DrawWindow(96, 80, 130, 42, TEXTCOLOR);
    DrawOutline(96, 80, 130, 42, 0, HIGHLIGHT);
    VWB_DrawPic(104, 85, GR_DISK_A);
    CA_CacheGrChunk(GR_FONT1);
    fontnumber = 1;
    SETFONTCOLOR(0, TEXTCOLOR);
    textX = 142;
    textY = 93;
    US_PrintText(saving ? "Saving..." : "Loading...");
    VH_UpdateScreen();
}

int MenuLoadGame(int quick)
{
    // A quick load with an empty slot under the cursor falls through to the full menu.
    if (quick && QuickSlotUsed()) {
        const bool loaded = LoadGameFromSlot(SlotItems.curpos, 0, 0);
        resumingsave = false;  // the level goes on where it is, now as loaded
        if (!loaded)
            return false;
        DrawStatusFields();
        ResumeLevelMusic(lastsongpos);
        return true;
    }

    EnterSlotMenu(false);
    int result = false;
    for (;;) {
        const int which = HandleMenu(&SlotItems, SlotMenu, MarkSlot);
        if (which < 0)
            break;
        // The entries have no routine, so HandleMenu has not faded the screen and can simply be
        // called again.
        if (!saveused[which])
            continue;  // nothing to load there
        ShootSnd();
        DrawDiskBox(false);
        // 104, 85 is where DrawDiskBox placed the disk picture; the quick calls show no box and
        // pass 0, 0.
        if (LoadGameFromSlot(which, 104, 85)) {
            leavemenus = 1;
            ShootSnd();
            result = true;
            break;
        }
        DrawSlotScreen(false);  // refused: the message has been read
    }
    LeaveSlotMenu();
    return result;
}

int MenuSaveGame(int quick)
{
    if (quick && QuickSlotUsed())
        return SaveGameToSlot(SlotItems.curpos, 0, 0);

    EnterSlotMenu(true);
    int result = false;
    for (;;) {
        const int which = HandleMenu(&SlotItems, SlotMenu, MarkSlot);
        if (which < 0)
            break;
        if (saveused[which]) {
            const bool overwrite = Confirm("There's already a game\nsaved at this position.\n"
                                           "      Overwrite?");
            // The whole screen is redrawn to remove the question box, whichever answer was given.
            DrawSlotScreen(true);
            if (!overwrite)
                continue;
            PrintSlot(which, HIGHLIGHT);
            VH_UpdateScreen();
        }

        ShootSnd();
        char present[SAVEDESCSIZE];
        // Keeps the old description for the editor to start from and for restoring it if the save
        // fails.
        std::memcpy(present, savedesc[which], sizeof present);
        char input[SAVEDESCSIZE] = "";
        fontnumber = 0;
        // Removes the "- empty -" text before typing starts.
        if (!saveused[which])
            BlankSlotField(which);
        VH_UpdateScreen();

        if (!US_EditLine(111, SlotRow(which), input, present, true, kDescChars, kDescPixels)) {
            BlankSlotField(which);
            PrintSlot(which, HIGHLIGHT);
            VH_UpdateScreen();
            SD_PlaySound(ESCPRESSEDSND);
            continue;
        }

        // The new description is in place before the save is written, while saveused is set only
        // once that has succeeded.
        std::memcpy(savedesc[which], input, sizeof input);
        savedesc[which][SAVEDESCSIZE - 1] = '\0';
        DrawDiskBox(true);
        if (SaveGameToSlot(which, 104, 85)) {
            saveused[which] = 1;
            ShootSnd();
            fontnumber = 1;
            result = true;
            break;
        }
        // The slot's file is as it was, and so is its description.
        std::memcpy(savedesc[which], present, sizeof present);
        DrawSlotScreen(true);
    }
    LeaveSlotMenu();
    return result;
}

// ---------------------------------------------------------------------------------------
// Start state

namespace {
const PL_StartState startState(SlotItems, SlotMenu, litslot);
}  // namespace

void ResetSaveMenus()
{
    startState.Restore();
}
