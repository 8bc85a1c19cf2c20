// The settings screens: sound devices, mouse and joystick switches, the mouse sensitivity
// slider, the control assignments and the view size.
#include <cstdio>
#include <cstring>

#include "br_game.h"
#include "br_menu.h"
#include "br_play.h"
#include "br_view.h"
#include "ks_ca.h"
#include "ks_in.h"
#include "ks_sd.h"
#include "ks_us.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_clock.h"
#include "pl_startstate.h"

// The 12 must match the length of SoundMenu, since the loops in this file run up to
// SoundItems.amount.
CP_iteminfo SoundItems = {48, 20, 12, 0, 52};
// Rows 0 to 2 choose the effects device, 5 to 7 the digitised one, 10 and 11 the music. The empty
// labels are spacers that leave room for the headings. The avail values here are overwritten by
// DrawSoundScreen on each draw.
CP_itemtype SoundMenu[12] = {
    {1, "None", nullptr},
    {0, "PC Speaker", nullptr},
    {1, "AdLib/Sound Blaster", nullptr},
    {0, "", nullptr},
    {0, "", nullptr},
    {1, "None", nullptr},
    {0, "Disney Sound Source", nullptr},
    {1, "Sound Blaster", nullptr},
    {0, "", nullptr},
    {0, "", nullptr},
    {1, "None", nullptr},
    {1, "AdLib/Sound Blaster", nullptr},
};

// A current position of -1 means no row has been chosen yet; DrawControlScreen then moves it to
// the first available row.
CP_iteminfo ControlItems = {24, 86, 4, -1, 56};
// The first three rows start unavailable and are switched on by DrawControlScreen once it knows
// which devices are there.
CP_itemtype ControlMenu[4] = {
    {0, "Mouse Enabled", nullptr},
    {0, "Mouse Sensitivity", MouseSensitivity},
    {0, "Joystick Enabled", nullptr},
    {1, "Customize controls", CustomControls},
};

CP_iteminfo CustomItems = {8, 74, 9, -1, 0};
// Only rows 0, 3, 6 and 8 are real rows, the ones listed in kCustomRow. Labels stay empty because
// PrintCustomRow draws the four cells of a row itself.
CP_itemtype CustomMenu[9] = {
    {1, "", nullptr}, {0, "", nullptr}, {0, "", nullptr},
    {1, "", nullptr}, {0, "", nullptr}, {0, "", nullptr},
    {1, "", nullptr}, {0, "", nullptr}, {1, "", nullptr},
};

// The order must match kButtonHeads, as both are indexed by the column on screen.
const int32_t buttoncolumns[4] = {BTN_RUN, BTN_USE, BTN_FIRE, BTN_STRAFE};
// Maps a screen column to an index of keyfordir, so column 2, headed "Frwd", edits keyfordir[0].
const int32_t movecolumns[4] = {3, 1, 0, 2};  // left, right, forward, backward
// Indexed by kind, then by column. Each row needs at least one allowed column, or the searches in
// EditControlRow and NextColumn would not end properly.
const CustomCtrls customrows[4] = {
    {{false, true, true, true}},  // no run button on the mouse
    {{true, true, true, true}},
    {{true, true, true, true}},
    {{true, true, true, true}},
};

namespace {

// The `avail` every sound item has before the devices found at start-up are considered.
constexpr int16_t kSoundAvail[12] = {1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1};

// The customize screen: the row of each kind, its column headings and heading picture.
constexpr int kCustomRow[4] = {0, 3, 6, 8};
const char* const kButtonHeads[4] = {"Run", "Open", "Fire", "Strafe"};
const char* const kMoveHeads[4] = {"Left", "Right", "Frwd", "Bkwrd"};
constexpr int kColumnX = 60, kColumnW = 60;

void FreeMainTitle()
{
    // The title may not be loaded, so it is freed only if present. The menus that call this load
    // it again when they leave.
    if (grsegs[GR_MAINMENU_TITLE])
        UNCACHEGRCHUNK(GR_MAINMENU_TITLE);
}

void PrintAt(int x, int y, const char* text)
{
    textX = static_cast<uint16_t>(x);
    textY = static_cast<uint16_t>(y);
    US_PrintText(text);
}

void ClearToBorder()
{
    // Only a height that is not a whole multiple of 200 is painted over: 480 leaves a remainder of
    // 80 and is cleared, 400 leaves 0 and is skipped.
    if (screenHeight % 200 != 0)
        VL_BarScaledCoord(0, 0, static_cast<int>(screenWidth), static_cast<int>(screenHeight), 0);
}

// ---------------------------------------------------------------------------------------
// Sound

bool SoundItemSelected(int item)
{
    // The case numbers are rows of SoundMenu. Row 6 can show as chosen although kSoundAvail keeps
    // it from being selected; spacer rows are never chosen.
    switch (item) {
    case 0: return fxDevice == FX_OFF;
    case 1: return fxDevice == FX_SPEAKER;
    case 2: return fxDevice == FX_ADLIB;
    case 5: return digiDevice == DIGI_OFF;
    case 6: return digiDevice == DIGI_SPEAKER;
    case 7: return digiDevice == DIGI_MIXER;
    case 10: return musicDevice == MUSIC_OFF;
    case 11: return musicDevice == MUSIC_ADLIB;
    default: return false;
    }
}

void ChangeFxDevice(int32_t mode)
{
    if (fxDevice == mode)
        return;
    // Lets a sound that is still playing finish on the old device before the mode changes under
    // it.
    SD_WaitSoundDone();
    SD_SetSoundMode(mode);
    if (mode != FX_OFF) {
        // The sounds are loaded after the mode change and before ShootSnd, which is the first to
        // play on the new device. With effects off there is nothing to load or play, so only the
        // screen is redrawn.
        CA_LoadAllSounds();
        DrawSoundScreen();
        ShootSnd();
    } else {
        DrawSoundScreen();
    }
}

// ---------------------------------------------------------------------------------------
// Customize

int RowY(int row) { return CustomItems.top + MENUROWHEIGHT * row; }
// The cells start at x 60, 120, 180 and 240, so the last one ends at 300, inside the row window
// that spans 5 to 315.
int ColumnX(int column) { return kColumnX + kColumnW * column; }

// Reverse lookup of kCustomRow: row 6 gives kind 2, while a row in between, such as 4, gives -1,
// which callers must test before using the result as an index.
int KindOfRow(int row)
{
    for (int k = 0; k < 4; k++)
        if (kCustomRow[k] == row)
            return k;
    return -1;
}

// The text of one cell: the device button mapped to the column's game button, or the key.
void CellText(int kind, int column, char* out, size_t size)
{
    // A column with no button mapped to it keeps this empty string and shows as a blank cell.
    out[0] = '\0';
    switch (kind) {
    case CUSTOM_MOUSE:
        // The loop does not stop at a match, so if two buttons carry the same function the higher
        // number is the one shown.
        for (int b = 0; b < 4; b++)
            if (mousebuttonmap[b] == buttoncolumns[column])
                std::snprintf(out, size, "b%d", b);
        break;
    case CUSTOM_JOYSTICK:
        for (int b = 0; b < 4; b++)
            if (joybuttonmap[b] == buttoncolumns[column])
                std::snprintf(out, size, "b%d", b);
        break;
    case CUSTOM_KEYBUTTONS:
        std::snprintf(out, size, "%s", KeyName(keyforbutton[buttoncolumns[column]]));
        break;
    case CUSTOM_KEYMOVES:
        std::snprintf(out, size, "%s", KeyName(keyfordir[movecolumns[column]]));
        break;
    }
}

bool KindEnabled(int kind)
{
    // The two keyboard kinds have no switch and so are always enabled.
    if (kind == CUSTOM_MOUSE)
        return usemouse;
    if (kind == CUSTOM_JOYSTICK)
        return usejoystick;
    return true;
}

void PrintCustomRow(int kind, bool highlighted)
{
    const int y = RowY(kCustomRow[kind]);
    uint8_t colour = highlighted ? HIGHLIGHT : TEXTCOLOR;
    // Being disabled wins over the highlight, so a row whose device is off stays in the inactive
    // colour even under the cursor.
    if (!KindEnabled(kind))
        colour = DEACTIVE;
    SETFONTCOLOR(colour, BKGDCOLOR);
    for (int c = 0; c < 4; c++) {
        char text[16];
        CellText(kind, c, text, sizeof text);
        PrintAt(ColumnX(c) + 4, y, text);
    }
}

void DrawCustomSection(int kind)
{
    const int y = RowY(kCustomRow[kind]);
    SETFONTCOLOR(TEXTCOLOR, BKGDCOLOR);
    const char* const* heads = kind == CUSTOM_KEYMOVES ? kMoveHeads : kButtonHeads;
    // Headings go one menu row above the cells, which is why the rows in kCustomRow are at least
    // two apart: the heading of row 8 falls on row 7, clear of row 6.
    for (int c = 0; c < 4; c++)
        PrintAt(ColumnX(c), y - MENUROWHEIGHT, heads[c]);
    DrawWindow(5, y - 1, 310, 13, BKGDCOLOR);
    PrintCustomRow(kind, false);
}

// The row whose frame is on screen now, or -1 for none. MarkCustomRow needs it to know what to
// erase.
int markedrow = -1;

// Draws two lines above and two below the row, left of the first cell. Passing the background
// colour for both arguments erases the frame again.
void FrameRow(int row, uint8_t outer, uint8_t inner)
{
    const int y = RowY(row);
    VWB_Hlin(7, 32, y - 2, outer);
    VWB_Hlin(7, 32, y + 12, outer);
    VWB_Hlin(7, 32, y - 1, inner);
    VWB_Hlin(7, 32, y + 13, inner);
}

// Handed to HandleMenu by CustomControls as its row callback. The old row loses its frame and
// highlight before the new one gets them; calling it again for the same row just redraws that row.
void MarkCustomRow(int row)
{
    if (markedrow >= 0 && markedrow != row) {
        FrameRow(markedrow, BKGDCOLOR, BKGDCOLOR);
        if (KindOfRow(markedrow) >= 0)
            PrintCustomRow(KindOfRow(markedrow), false);
    }
    FrameRow(row, BORD2COLOR, DEACTIVE);
    if (KindOfRow(row) >= 0)
        PrintCustomRow(KindOfRow(row), true);
    markedrow = row;
}

int DeviceButtons(int kind)
{
    // The masks limit the result to three mouse buttons and four joystick buttons, so the index
    // FirstBit makes from it stays within the four map entries the loops here use.
    if (kind == CUSTOM_MOUSE)
        return IN_MouseButtons() & 7;
    if (kind == CUSTOM_JOYSTICK)
        return IN_JoyButtons() & 15;
    return 0;
}

// Gives the lowest set bit, so with two buttons held (mask 6) button 1 is taken. A mask of 0 gives
// -1, which must not reach AssignDeviceButton; PickCell calls it only with a nonzero mask.
int FirstBit(int mask)
{
    for (int b = 0; b < 32; b++)
        if (mask & (1 << b))
            return b;
    return -1;
}

void AssignDeviceButton(int32_t* map, int button, int column)
{
    const int32_t game = buttoncolumns[column];
    // Takes the function away from its old button first, so no two buttons share it; done after
    // the assignment, this would wipe the new entry too. If button 0 fires and button 1 opens,
    // giving Fire to button 1 leaves button 0 with nothing and the Open column blank.
    for (int b = 0; b < 4; b++)
        if (map[b] == game)
            map[b] = BTN_NONE;
    map[button] = game;
}

// Shows the selected cell in reversed colours over the row that PrintCustomRow has drawn, so it
// has to come after it.
void DrawCell(int kind, int column, int y)
{
    const int x = ColumnX(column);
    VWB_Bar(x, y - 1, kColumnW, 11, TEXTCOLOR);
    DrawOutline(x, y - 1, kColumnW, 11, 0, HIGHLIGHT);
    char text[16];
    CellText(kind, column, text, sizeof text);
    SETFONTCOLOR(0, TEXTCOLOR);
    PrintAt(x + 4, y, text);
}

// Waits for a button or key for the cell and assigns it, or for Escape.
void PickCell(int kind, int column, int y)
{
    const int x = ColumnX(column);
    bool question = false;
    // Set 10 tics back so that the first pass shows the question mark at once instead of after a
    // blink interval.
    uint32_t lastBlink = GetTimeCount() - 10;
    // LastScan can still hold the Return that opened a keyboard cell; without this, that Return
    // would be assigned straight away.
    IN_ClearKeysDown();
    for (;;) {
        if (GetTimeCount() - lastBlink >= 10) {
            lastBlink = GetTimeCount();
            question = !question;
            // Repainting the inside of the cell removes the old text or question mark, while the
            // outline drawn by DrawCell stays. On every second blink the cell is left empty.
            VWB_Bar(x + 1, y, kColumnW - 1, 10, TEXTCOLOR);
            if (question) {
                SETFONTCOLOR(0, TEXTCOLOR);
                PrintAt(x + 4, y, "?");
                SD_PlaySound(BUMPSND);
            }
            VH_UpdateScreen();
        } else {
            PL_Delay(5);
        }

        ControlReading ci;
        ReadAnyControl(&ci);
        bool picked = false;
        switch (kind) {
        case CUSTOM_MOUSE:
        case CUSTOM_JOYSTICK:
            // Any button down counts as the choice, and the lowest one wins if several are held.
            if (const int buttons = DeviceButtons(kind)) {
                AssignDeviceButton(kind == CUSTOM_MOUSE ? mousebuttonmap : joybuttonmap,
                                   FirstBit(buttons), column);
                picked = true;
            }
            break;
        case CUSTOM_KEYBUTTONS:
        case CUSTOM_KEYMOVES:
            // Escape is kept for cancelling and so cannot be assigned. Nothing is removed from the
            // other cells here, unlike in AssignDeviceButton, so one key may end up in two
            // columns.
            if (LastScan != sc_None && LastScan != sc_Escape) {
                if (kind == CUSTOM_KEYBUTTONS)
                    keyforbutton[buttoncolumns[column]] = LastScan;
                else
                    keyfordir[movecolumns[column]] = LastScan;
                picked = true;
            }
            break;
        }
        if (picked) {
            ShootSnd();
            // Keeps the picked key from acting on the row afterwards: a Return just assigned would
            // otherwise open the cell again in EditControlRow.
            IN_ClearKeysDown();
            return;
        }
        // Tested only after a pick has failed, so a key that also counts as button1 is assigned
        // rather than cancelling. In the joystick row button1 is ignored and only Escape leaves.
        if (Keyboard[sc_Escape] || (kind != CUSTOM_JOYSTICK && ci.button1)) {
            SD_PlaySound(ESCPRESSEDSND);
            IN_ClearKeysDown();
            return;
        }
    }
}

void NextColumn(const CustomCtrls& row, int* column, int step)
{
    // Adding 4 keeps the remainder from going negative, and columns that are not allowed are
    // stepped over. In the mouse row a step left from column 1 gives 0, which is not allowed, then
    // 3.
    do
        *column = (*column + step + 4) % 4;
    while (!row.allowed[*column]);
}

void EditControlRow(int kind)
{
    const int y = RowY(kCustomRow[kind]);
    const CustomCtrls& row = customrows[kind];
    ShootSnd();
    // Starts on the first allowed column, which is 1 for the mouse and 0 for the other kinds.
    int column = 0;
    while (!row.allowed[column])
        column++;

    bool redraw = true;
    for (;;) {
        if (redraw) {
            // The whole row is drawn again, not just the cell, because an assignment can blank
            // another column and a move has to restore the cell that was left.
            DrawWindow(5, y - 1, 310, 13, BKGDCOLOR);
            PrintCustomRow(kind, false);
            DrawCell(kind, column, y);
            VH_UpdateScreen();
            WaitKeyUp();
            // A device button still held would be taken for the next pick.
            while (DeviceButtons(kind))
                IN_WaitAndProcessEvents();
            redraw = false;
        }
        PL_Delay(5);

        ControlReading ci;
        ReadAnyControl(&ci);
        const bool devicekind = kind == CUSTOM_MOUSE || kind == CUSTOM_JOYSTICK;
        if (devicekind) {
            // Return, Ctrl and Alt are keys, not the device's buttons.
            ci.button0 = false;
            ci.button1 = ci.button2 = ci.button3 = 0;
        }

        if (ci.dir == dir_East || ci.dir == dir_West) {
            NextColumn(row, &column, ci.dir == dir_East ? 1 : -1);
            SD_PlaySound(HALFSTEPSND);
            // Waits until the direction is released, so one press moves exactly one column.
            do {
                PL_Delay(5);
                ReadAnyControl(&ci);
            } while (ci.dir != dir_None);
            redraw = true;
            continue;
        }
        // Up and down leave the row just as Escape does. For the device kinds button1 was cleared
        // above, so it cannot end the edit there.
        if (ci.dir == dir_North || ci.dir == dir_South || ci.button1 || Keyboard[sc_Escape])
            break;

        // A device cell is opened with a button of that device, a keyboard cell with Return.
        const bool start = devicekind ? DeviceButtons(kind) != 0 : LastScan == sc_Return;
        if (start) {
            PickCell(kind, column, y);
            redraw = true;
        }
    }

    SD_PlaySound(ESCPRESSEDSND);
    WaitKeyUp();
    // Wipes the row along with the selected cell's box and leaves it empty; CustomControls prints
    // it again.
    DrawWindow(5, y - 1, 310, 13, BKGDCOLOR);
}

}  // namespace

const char* KeyName(ScanCode code)
{
    struct Named {
        ScanCode code;
        const char* name;
    };
    static constexpr Named kNamed[] = {
        {8, "BkSp"}, {9, "Tab"}, {13, "Return"}, {19, "Pause"}, {27, "Esc"}, {32, "Space"},
        {271, "Enter"}, {273, "Up"}, {274, "Down"}, {275, "Right"}, {276, "Left"},
        {277, "Ins"}, {278, "Home"}, {279, "End"}, {280, "PgUp"}, {281, "PgDn"},
        {282, "F1"}, {283, "F2"}, {284, "F3"}, {285, "F4"}, {286, "F5"}, {287, "F6"},
        {288, "F7"}, {289, "F8"}, {290, "F9"}, {291, "F10"}, {292, "F11"}, {293, "F12"},
        {300, "NumLk"}, {301, "CapsLk"}, {302, "ScrlLk"}, {303, "RShft"}, {304, "Shift"},
        {305, "RCtrl"}, {306, "Ctrl"}, {307, "RAlt"}, {308, "Alt"}, {316, "PrtSc"},
    };
    // The printable characters show themselves.
    static char printable[128][2];
    // The table is searched first, so code 32 shows as "Space" rather than as a blank; the range
    // below starts at 33 for the same reason.
    for (const Named& n : kNamed)
        if (n.code == code)
            return n.name;
    if (code >= 33 && code <= 126 && code != 37 && code != 63) {
        // Each code has its own static two-byte string, so the returned pointer stays valid and
        // names of different keys can be held at the same time. Code 97, for example, gives "a".
        printable[code][0] = static_cast<char>(code);
        printable[code][1] = '\0';
        return printable[code];
    }
    return "?";
}

// ---------------------------------------------------------------------------------------
// Sound menu

void DrawSoundScreen()
{
    ClearMScreen();
    VWB_DrawPic(112, 184, GR_MENU_KEYSTRIP);
    DrawWindow(40, 17, 250, 45, BKGDCOLOR);
    DrawWindow(40, 82, 250, 45, BKGDCOLOR);
    DrawWindow(40, 147, 250, 32, BKGDCOLOR);

    // Availability is rebuilt from kSoundAvail on each draw, since the tests below only ever clear
    // entries. With neither device present, row 0 is the only one left to select. This has to
    // happen before DrawMenu gets the table.
    for (int i = 0; i < SoundItems.amount; i++)
        SoundMenu[i].avail = kSoundAvail[i];
    if (!adlibAvailable && !digiAvailable)
        SoundMenu[2].avail = SoundMenu[10].avail = SoundMenu[11].avail = 0;
    if (!digiAvailable)
        SoundMenu[5].avail = SoundMenu[7].avail = 0;

    DrawMenu(&SoundItems, SoundMenu);
    VWB_DrawPic(100, 0, GR_SOUND_HEAD_A);
    VWB_DrawPic(100, 65, GR_SOUND_HEAD_B);
    VWB_DrawPic(100, 130, GR_SOUND_HEAD_C);
    // Spacer rows have an empty label and get no option marker.
    for (int i = 0; i < SoundItems.amount; i++)
        if (SoundMenu[i].label[0])
            VWB_DrawPic(72, 22 + MENUROWHEIGHT * i,
                        SoundItemSelected(i) ? GR_MENU_OPTION_ON : GR_MENU_OPTION_OFF);
    DrawMenuGun(&SoundItems);
    VH_UpdateScreen();
}

void MenuSound(int)
{
    FreeMainTitle();
    // DrawSoundScreen draws these headings, so they must be cached before it and freed only after
    // the fade-out below.
    CacheLump(GR_SOUND_HEAD_A, GR_SOUND_HEAD_C);
    DrawSoundScreen();
    MenuFadeIn();
    WaitKeyUp();

    int which;
    do {
        which = HandleMenu(&SoundItems, SoundMenu, nullptr);
        switch (which) {
        case 0: ChangeFxDevice(FX_OFF); break;
        case 1: ChangeFxDevice(FX_SPEAKER); break;
        case 2: ChangeFxDevice(FX_ADLIB); break;
        case 5:
            // Choosing the device already in use does nothing, which avoids a needless switch and
            // redraw. The other rows follow the same pattern.
            if (digiDevice != DIGI_OFF) {
                SD_SetDigiDevice(DIGI_OFF);
                DrawSoundScreen();
            }
            break;
        case 7:
            if (digiDevice != DIGI_MIXER) {
                SD_SetDigiDevice(DIGI_MIXER);
                DrawSoundScreen();
                ShootSnd();
            }
            break;
        case 10:
            if (musicDevice != MUSIC_OFF) {
                SD_SetMusicMode(MUSIC_OFF);
                DrawSoundScreen();
                ShootSnd();
            }
            break;
        case 11:
            if (musicDevice != MUSIC_ADLIB) {
                SD_SetMusicMode(MUSIC_ADLIB);
                DrawSoundScreen();
                ShootSnd();
                // Switching the music on is followed by starting the menu song explicitly; the
                // mode change alone is not relied on for that.
                StartCPMusic(MENUSONG);
            }
            break;
        default: break;
        }
    } while (which >= 0);

    MenuFadeOut();
    UnCacheLump(GR_SOUND_HEAD_A, GR_SOUND_HEAD_C);
    // Undoes FreeMainTitle, so the title picture is loaded again once this menu is left.
    CA_CacheGrChunk(GR_MAINMENU_TITLE);
}

// ---------------------------------------------------------------------------------------
// Control menu

void DrawControlScreen()
{
    ClearMScreen();
    DrawStripes(10);
    VWB_DrawPic(80, 0, GR_CONTROLS_TITLE);
    VWB_DrawPic(112, 184, GR_MENU_KEYSTRIP);
    DrawWindow(16, 81, 284, 60, BKGDCOLOR);
    winX = 0;
    winWidth = 320;
    SETFONTCOLOR(TEXTCOLOR, BKGDCOLOR);

    // These two flags are only ever raised here, while the sensitivity row follows usemouse in
    // both directions.
    if (IN_JoyPresent())
        ControlMenu[CTL_JOYENABLE].avail = 1;
    if (MousePresent)
        ControlMenu[CTL_MOUSEENABLE].avail = 1;
    ControlMenu[CTL_MOUSESENS].avail = usemouse ? 1 : 0;

    DrawMenu(&ControlItems, ControlMenu);
    VWB_DrawPic(56, 89, usemouse ? GR_MENU_OPTION_ON : GR_MENU_OPTION_OFF);
    VWB_DrawPic(56, 115, usejoystick ? GR_MENU_OPTION_ON : GR_MENU_OPTION_OFF);

    // Also catches a row that has just become unavailable, such as the sensitivity row after the
    // mouse is switched off. With no device found and usemouse off, the cursor goes to row 3.
    if (ControlItems.curpos < 0 || !ControlMenu[ControlItems.curpos].avail)
        for (int i = 0; i < ControlItems.amount; i++)
            if (ControlMenu[i].avail) {
                ControlItems.curpos = static_cast<int16_t>(i);
                break;
            }
    DrawMenuGun(&ControlItems);
    VH_UpdateScreen();
}

void MenuControl(int)
{
    FreeMainTitle();
    // Also loads the title for the customize screen, as CustomControls caches nothing itself and
    // depends on being entered from here.
    CacheLump(GR_CUSTOMIZE_TITLE, GR_CONTROLS_TITLE);
    DrawControlScreen();
    MenuFadeIn();
    WaitKeyUp();

    int which;
    do {
        which = HandleMenu(&ControlItems, ControlMenu, nullptr);
        switch (which) {
        case CTL_MOUSEENABLE:
            usemouse = !usemouse;
            if (IN_IsInputGrabbed())
                IN_CenterMouse();
            DrawControlScreen();
            // The mouse row of the customize screen may have just gained or lost its availability,
            // so the saved position is dropped and DrawCustomizeScreen picks a new one.
            CustomItems.curpos = -1;
            ShootSnd();
            break;
        case CTL_JOYENABLE:
            usejoystick = !usejoystick;
            DrawControlScreen();
            CustomItems.curpos = -1;
            ShootSnd();
            break;
        case CTL_MOUSESENS:
        case CTL_CUSTOMIZE:
            // The routines attached to both rows end with the screen faded out, so this screen
            // must be drawn and faded in again.
            DrawControlScreen();
            MenuFadeIn();
            WaitKeyUp();
            break;
        default: break;
        }
    } while (which >= 0);

    MenuFadeOut();
    UnCacheLump(GR_CUSTOMIZE_TITLE, GR_CONTROLS_TITLE);
    CA_CacheGrChunk(GR_MAINMENU_TITLE);
}

// ---------------------------------------------------------------------------------------
// Mouse sensitivity

namespace {

void DrawSlider()
{
    VWB_Bar(60, 97, 200, 10, TEXTCOLOR);
    DrawOutline(60, 97, 200, 10, 0, HIGHLIGHT);
    // Each step moves the knob 20 units. At the highest value, 9, it covers 240 to 260 and ends
    // exactly with the bar; the bar is repainted first to remove the old knob.
    DrawOutline(60 + 20 * mousesens, 97, 20, 10, 0, READCOLOR);
    VWB_Bar(61 + 20 * mousesens, 98, 19, 9, READHCOLOR);
}

}  // namespace

void DrawSensitivity()
{
    ClearMScreen();
    VWB_DrawPic(112, 184, GR_MENU_KEYSTRIP);
    DrawWindow(10, 80, 300, 30, BKGDCOLOR);
    winX = 0;
    winWidth = 320;
    textY = 82;
    SETFONTCOLOR(READCOLOR, BKGDCOLOR);
    US_CPrintLine("Adjust Mouse Sensitivity");
    SETFONTCOLOR(TEXTCOLOR, BKGDCOLOR);
    PrintAt(14, 95, "Slow");
    PrintAt(269, 95, "Fast");
    DrawSlider();
    VH_UpdateScreen();
    MenuFadeIn();
}

void MouseSensitivity(int)
{
    // The loop changes mousesens directly, so the old value is kept for Escape to restore.
    const int32_t oldsens = mousesens;
    DrawSensitivity();

    int exit = 0;
    do {
        PL_Delay(5);
        ControlReading ci;
        ReadAnyControl(&ci);
        int step = 0;
        // The limits keep mousesens between 0 and 9; at either end a further push does nothing and
        // makes no sound.
        if ((ci.dir == dir_North || ci.dir == dir_West) && mousesens > 0)
            step = -1;
        else if ((ci.dir == dir_South || ci.dir == dir_East) && mousesens < 9)
            step = 1;
        if (step) {
            mousesens += step;
            DrawSlider();
            VH_UpdateScreen();
            SD_PlaySound(HALFSTEPSND);
            // Slows the repeat while a direction is held, since there is no wait for its release.
            TicDelay(20);
        }
        if (ci.button0 || Keyboard[sc_Space] || Keyboard[sc_Return])
            exit = 1;
        else if (ci.button1 || Keyboard[sc_Escape])
            exit = 2;
    } while (!exit);

    if (exit == 2) {
        mousesens = oldsens;
        SD_PlaySound(ESCPRESSEDSND);
    } else {
        SD_PlaySound(SHOOTSND);
    }
    WaitKeyUp();
    MenuFadeOut();
}

// ---------------------------------------------------------------------------------------
// Customize controls

void DrawCustomizeScreen()
{
    // No key strip here: the movement row covers the place where it would go.
    ClearMScreen();
    DrawStripes(10);
    VWB_DrawPic(80, 0, GR_CUSTOMIZE_TITLE);
    winX = 0;
    winWidth = 320;

    // The heading of the keyboard sits below the joystick row instead of over its frame.
    VWB_DrawPic(128, 48, GR_CUSTOMIZE_HEAD_A);
    VWB_DrawPic(40, 88, GR_CUSTOMIZE_HEAD_B);
    VWB_DrawPic(112, 126, GR_CUSTOMIZE_HEAD_C);
    CustomMenu[kCustomRow[CUSTOM_MOUSE]].avail = usemouse ? 1 : 0;
    CustomMenu[kCustomRow[CUSTOM_JOYSTICK]].avail = usejoystick ? 1 : 0;
    for (int kind = 0; kind < 4; kind++)
        DrawCustomSection(kind);

    // With mouse and joystick both off, the first available row is 6, the keyboard buttons.
    if (CustomItems.curpos < 0 || !CustomMenu[CustomItems.curpos].avail)
        for (int i = 0; i < CustomItems.amount; i++)
            if (CustomMenu[i].avail) {
                CustomItems.curpos = static_cast<int16_t>(i);
                break;
            }
    // The screen was just cleared, so no frame is left to erase; an old value would make
    // MarkCustomRow repaint a row needlessly.
    markedrow = -1;
    VH_UpdateScreen();
    MenuFadeIn();
}

void DefineMouseBtns() { EditControlRow(CUSTOM_MOUSE); }
void DefineJoyBtns() { EditControlRow(CUSTOM_JOYSTICK); }
void AssignKeyButtons() { EditControlRow(CUSTOM_KEYBUTTONS); }
void AssignKeyMoves() { EditControlRow(CUSTOM_KEYMOVES); }

void CustomControls(int)
{
    DrawCustomizeScreen();
    int which;
    do {
        which = HandleMenu(&CustomItems, CustomMenu, MarkCustomRow);
        // Both leaving the menu and a row without a kind become -1, so the switch and the reprint
        // below are skipped.
        const int kind = which >= 0 ? KindOfRow(which) : -1;
        switch (kind) {
        case CUSTOM_MOUSE: DefineMouseBtns(); break;
        case CUSTOM_JOYSTICK: DefineJoyBtns(); break;
        case CUSTOM_KEYBUTTONS: AssignKeyButtons(); break;
        case CUSTOM_KEYMOVES: AssignKeyMoves(); break;
        default: break;
        }
        if (kind >= 0) {
            // EditControlRow leaves its row wiped, and the cursor is still on it, so it is printed
            // highlighted.
            PrintCustomRow(kind, true);
            VH_UpdateScreen();
        }
    } while (which >= 0);
    MenuFadeOut();
}

// ---------------------------------------------------------------------------------------
// View size

void DrawViewSizeScreen(int size)
{
    // At size 21 the status strip is left unpainted; at smaller sizes it is filled with the border
    // colour.
    if (size != 21)
        VWB_Bar(0, 200 - STATUSLINES, 320, STATUSLINES, bordercolor);
    // The preview comes before the text, so the help lines end up on top of it.
    PreviewViewSize(size);
    SETFONTCOLOR(HIGHLIGHT, BKGDCOLOR);
    winX = 0;
    winWidth = 320;
    textY = 200 - 39;
    US_CPrintLine("Use arrows to size");
    US_CPrintLine("ENTER to accept");
    US_CPrintLine("ESC to cancel");
    VH_UpdateScreen();
}

void MenuChangeView(int)
{
    winX = 0;
    winY = 0;
    winWidth = 320;
    winHeight = 200;
    const int32_t oldview = viewSizeStep;
    int32_t newview = oldview;
    DrawViewSizeScreen(newview);
    MenuFadeIn();

    for (;;) {
        CheckPause();
        PL_Delay(5);
        ControlReading ci;
        ReadAnyControl(&ci);
        bool changed = false;
        switch (ci.dir) {
        case dir_North:
        case dir_East:
            // Sizes run from 4 to 21. Steps up to 20 need only the preview, but 21 goes through
            // the full redraw.
            if (newview < 21) {
                newview++;
                changed = true;
                if (newview >= 21)
                    DrawViewSizeScreen(21);
                else
                    PreviewViewSize(newview);
            }
            break;
        case dir_South:
        case dir_West:
            if (newview > 4) {
                newview--;
                changed = true;
                // Sizes 19 and 20 redraw everything, which brings back the strip that size 21
                // leaves out; from 18 down the preview is enough.
                if (newview < 19)
                    PreviewViewSize(newview);
                else
                    DrawViewSizeScreen(newview);
            }
            break;
        default: break;
        }
        if (changed) {
            VH_UpdateScreen();
            SD_PlaySound(BUMPSND);
            TicDelay(10);
        }

        if (ci.button0 || Keyboard[sc_Return])
            break;
        if (ci.button1 || Keyboard[sc_Escape]) {
            SD_PlaySound(ESCPRESSEDSND);
            MenuFadeOut();
            // Cancelling returns before ChangeViewSize, so the size tried out is dropped.
            ClearToBorder();
            return;
        }
    }

    // An unchanged size skips both the message and the call to ChangeViewSize.
    if (newview != oldview) {
        SD_PlaySound(SHOOTSND);
        Message("Thinking...");
        ChangeViewSize(newview);
    }
    ShootSnd();
    MenuFadeOut();
    ClearToBorder();
}

// ---------------------------------------------------------------------------------------
// Start state

namespace {
// Lists the variables that these screens change. It stands after their definitions, and a new one
// that should be reset with them has to be added here.
const PL_StartState startState(
    SoundItems, SoundMenu, ControlItems, ControlMenu, CustomItems, CustomMenu, markedrow);
}  // namespace

void ResetSettingsMenus()
{
    startState.Restore();
}
