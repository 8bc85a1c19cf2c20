// The menu framework: drawing menus, the blinking and sliding cursor, navigation, framed
// windows, message boxes and the small routines every menu screen shares.
#include "br_menu.h"

#include <cstring>

#include "br_main.h"
#include "br_play.h"
#include "ks_ca.h"
#include "ks_in.h"
#include "ks_sd.h"
#include "ks_us.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_clock.h"
#include "pl_startstate.h"

// Draws and runs menus that are described by a position record and an array of entries. DrawMenu
// paints the labels, then HandleMenu owns the cursor until an entry is chosen or the menu is left,
// and stores the final position back in curpos. Font, colours, text position and window bounds are
// globals, so routines set what they need and leave their values behind for the next one. Message
// draws a box fitted to its text, and Confirm builds on it to wait for a yes or no.
// SetupControlPanel and CleanupControlPanel bracket a session by loading and freeing the graphics.
bool cursorredraw = false;
// The item on which the latest HandleMenu call ended, whichever menu that was. HandleMenu compares
// its own result with it to decide whether to wipe the cursor.
int32_t lastchoice = 0;
// 1 when the next pause is to stop the music, 0 when it is to start it again; CheckPause flips it.
int32_t pausemusic = 1;
int32_t menusong = 0;

namespace {

constexpr int kCursorW = 25, kCursorH = 16;  // the area the cursor picture covers
constexpr uint32_t kBlinkOn = 8;    // tics picture A stays before B
constexpr uint32_t kBlinkOff = 70;  // tics picture B stays before A
constexpr uint32_t kHalfStepMs = 114;

// Text colours by `avail`: normal, under the cursor.
constexpr uint8_t kItemColours[4][2] = {
    {DEACTIVE, DEACTIVE},
    {TEXTCOLOR, HIGHLIGHT},
    {READCOLOR, READHCOLOR},
    {107, 103},
};

void PrintAt(int x, int y, const char* text)
{
    textX = static_cast<uint16_t>(x);
    textY = static_cast<uint16_t>(y);
    US_PrintText(text);
}

int LabelX(const CP_iteminfo* menu) { return menu->left + menu->indent; }
int LabelY(const CP_iteminfo* menu, int which) { return menu->top + MENUROWHEIGHT * which; }

void PrintItem(const CP_iteminfo* menu, const CP_itemtype* items, int which, bool highlighted)
{
    SetTextColor(items + which, highlighted);
    PrintAt(LabelX(menu), LabelY(menu, which), items[which].label);
}

// Wipes the cursor and reprints its item in the normal colour. With left 76 the cursor is drawn at
// x 72, so the bar spans 71 to 95 and stays clear of the label at 76 + 24 = 100.
void EraseGun(const CP_iteminfo* menu, const CP_itemtype* items, int x, int y, int which)
{
    VWB_Bar(x - 1, y, kCursorW, kCursorH, BKGDCOLOR);
    PrintItem(menu, items, which, false);
    VH_UpdateScreen();
}

void DrawHalfStep(int x, int y)
{
    VWB_DrawPic(x, y, GR_MENU_CURSOR_A);
    VH_UpdateScreen();
    SD_PlaySound(HALFSTEPSND);
    PL_Delay(kHalfStepMs);
}

// Moves the cursor to item `which`. The old picture is wiped at *y before *y is recomputed, so the
// caller's y must still tell where the cursor was last drawn, including a half step.
void DrawGun(const CP_iteminfo* menu, const CP_itemtype* items, int x, int* y, int which,
             int basey, void (*routine)(int))
{
    VWB_Bar(x - 1, *y, kCursorW, kCursorH, BKGDCOLOR);
    *y = basey + MENUROWHEIGHT * which;
    VWB_DrawPic(x, *y, GR_MENU_CURSOR_A);
    PrintItem(menu, items, which, true);
    if (routine)
        routine(which);
    VH_UpdateScreen();
    SD_PlaySound(MOVECURSORSND);
}

// The next active item after `from` (wrapping), or `from` itself when no other is active.
int NextActive(const CP_iteminfo* menu, const CP_itemtype* items, int from, int step)
{
    int which = from;
    for (int i = 0; i < menu->amount; i++) {
        // Adding amount keeps the remainder from going negative: in a menu of 9, stepping -1 from
        // item 0 gives (0 - 1 + 9) % 9 = 8.
        which = (which + step + menu->amount) % menu->amount;
        if (items[which].avail)
            return which;
    }
    return from;
}

// The first active item whose label starts with `c` after the cursor, then from the top.
int FindLetter(const CP_iteminfo* menu, const CP_itemtype* items, int which, char c)
{
    auto upper = [](char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; };
    // Counting up to amount inclusive tests the current item last, so its own letter still finds
    // it when no other label matches. `c` must already be upper case.
    for (int i = 1; i <= menu->amount; i++) {
        const int at = (which + i) % menu->amount;
        if (items[at].avail && upper(items[at].label[0]) == c)
            return at;
    }
    return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Menus

int HandleMenu(CP_iteminfo* menu, CP_itemtype* items, void (*routine)(int))
{
    // A menu entered with no cursor yet, or on an item that is no longer active, starts on
    // the first active item.
    int which = menu->curpos;
    // Starting from the last item with step 1 makes the search begin at item 0.
    if (which < 0 || which >= menu->amount || !items[which].avail)
        which = NextActive(menu, items, menu->amount - 1, 1);

    // The cursor sits on a multiple of 8, so left 76 gives 72. DrawMenuGun repeats this formula
    // and must stay in step with it.
    const int x = menu->left & ~7;
    const int basey = menu->top - 2;
    int y = basey + MENUROWHEIGHT * which;

    VWB_DrawPic(x, y, GR_MENU_CURSOR_A);
    SetTextColor(items + which, true);
    // After a menu that wiped its cursor, the starting item is printed again in the highlight
    // colour.
    if (cursorredraw)
        PrintAt(LabelX(menu), LabelY(menu, which), items[which].label);
    if (routine)
        routine(which);
    VH_UpdateScreen();

    int shape = GR_MENU_CURSOR_A;
    uint32_t timer = kBlinkOn;
    uint32_t lastBlinkTime = GetTimeCount();
    IN_ClearKeysDown();

    int exit = 0;
    do {
        if (GetTimeCount() - lastBlinkTime > timer) {
            lastBlinkTime = GetTimeCount();
            // Picture B is held for just over 8 tics and picture A for just over 70. The first A
            // is shorter, because timer starts at kBlinkOn.
            if (shape == GR_MENU_CURSOR_A) {
                shape = GR_MENU_CURSOR_B;
                timer = kBlinkOn;
            } else {
                shape = GR_MENU_CURSOR_A;
                timer = kBlinkOff;
            }
            VWB_DrawPic(x, y, shape);
            if (routine)
                routine(which);
            VH_UpdateScreen();
        } else {
            PL_Delay(5);
        }

        CheckPause();

        if (LastASCII) {
            char key = LastASCII;
            if (key > 96)
                key = static_cast<char>(key - 32);
            const int found = FindLetter(menu, items, which, key);
            if (found >= 0) {
                EraseGun(menu, items, x, y, which);
                which = found;
                DrawGun(menu, items, x, &y, which, basey, routine);
                IN_ClearKeysDown();
            } else {
                // Dropping an unmatched key keeps the search from being repeated on each pass of
                // the loop.
                LastASCII = 0;
            }
        }

        ControlReading ci;
        ReadAnyControl(&ci);
        switch (ci.dir) {
        case dir_North:
            EraseGun(menu, items, x, y, which);
            // The half step is shown only when the neighbouring item is active. Skipping inactive
            // items or wrapping round makes the cursor jump. Changing y here lets DrawGun wipe the
            // half-step picture.
            if (which > 0 && items[which - 1].avail) {
                y -= 6;
                DrawHalfStep(x, y);
            }
            which = NextActive(menu, items, which, -1);
            DrawGun(menu, items, x, &y, which, basey, routine);
            TicDelay(20);
            break;
        case dir_South:
            EraseGun(menu, items, x, y, which);
            if (which < menu->amount - 1 && items[which + 1].avail) {
                y += 6;
                DrawHalfStep(x, y);
            }
            which = NextActive(menu, items, which, 1);
            DrawGun(menu, items, x, &y, which, basey, routine);
            TicDelay(20);
            break;
        default:
            break;
        }

        if (ci.button0 || Keyboard[sc_Space] || Keyboard[sc_Return])
            exit = 1;
        // Tested after the choice, so leaving wins if both happen in one pass. Button 1 does not
        // count while Alt is held.
        if ((ci.button1 && !Keyboard[sc_Alt]) || Keyboard[sc_Escape])
            exit = 2;
    } while (!exit);

    IN_ClearKeysDown();

    // The cursor stays away while another screen is shown; the item stays lit instead.
    if (which != lastchoice) {
        VWB_Bar(x - 1, y, kCursorW, kCursorH, BKGDCOLOR);
        PrintItem(menu, items, which, true);
        cursorredraw = true;
    } else {
        cursorredraw = false;
    }
    if (routine)
        routine(which);
    VH_UpdateScreen();

    menu->curpos = static_cast<int16_t>(which);
    lastchoice = which;

    if (exit == 1) {
        // An item with a routine gets its sound, the fade-out and the call here, so the screen is
        // dark when the routine starts. For an item without one the caller does all this after the
        // return.
        if (items[which].routine) {
            ShootSnd();
            MenuFadeOut();
            items[which].routine(0);
        }
        return which;
    }
    SD_PlaySound(ESCPRESSEDSND);
    return -1;
}

void DrawMenu(const CP_iteminfo* menu, const CP_itemtype* items)
{
    winX = 0;
    winY = 0;
    winWidth = 320;
    winHeight = 200;
    for (int i = 0; i < menu->amount; i++)
        PrintItem(menu, items, i, i == menu->curpos);
    SETFONTCOLOR(TEXTCOLOR, BKGDCOLOR);
}

void SetTextColor(const CP_itemtype* item, bool highlighted)
{
    // An avail outside 0 to 3 is coloured like an ordinary active item, which keeps the table
    // index in range.
    const int avail = item->avail >= 0 && item->avail <= 3 ? item->avail : 1;
    SETFONTCOLOR(kItemColours[avail][highlighted ? 1 : 0], BKGDCOLOR);
}

void DrawMenuGun(const CP_iteminfo* menu)
{
    if (menu->curpos < 0)
        return;
    VWB_DrawPic(menu->left & ~7, menu->top - 2 + MENUROWHEIGHT * menu->curpos, GR_MENU_CURSOR_A);
}

// ---------------------------------------------------------------------------------------
// Input helpers

void WaitKeyUp()
{
    for (;;) {
        ControlReading ci;
        ReadAnyControl(&ci);
        if (!(ci.button0 || ci.button1 || ci.button2 || ci.button3 || Keyboard[sc_Space] ||
              Keyboard[sc_Return] || Keyboard[sc_Escape]))
            return;
        IN_WaitAndProcessEvents();
    }
}

// Paces cursor repeat: it returns after `count` tics, or sooner once the direction is released.
// The unsigned difference stays right when the tic counter wraps.
void TicDelay(int count)
{
    const uint32_t start = GetTimeCount();
    ControlReading ci;
    do {
        PL_Delay(5);
        ReadAnyControl(&ci);
    } while (GetTimeCount() - start < static_cast<uint32_t>(count) && ci.dir != dir_None);
}

void CheckPause()
{
    if (!Paused)
        return;
    if (pausemusic == 0)
        SD_MusicOn();
    else
        SD_MusicOff();
    pausemusic ^= 1;
    PL_Delay(24);
    IN_ClearKeysDown();
    Paused = false;
}

// ---------------------------------------------------------------------------------------
// Windows and message boxes

void DrawWindow(int x, int y, int w, int h, int colour)
{
    VWB_Bar(x, y, w, h, colour);
    DrawOutline(x, y, w, h, BORD2COLOR, DEACTIVE);
}

// Draws the top and left edges in colour2 and the bottom and right edges in colour1; swapping the
// two turns a raised look into a sunken one. The far edges lie at x + w and y + h.
void DrawOutline(int x, int y, int w, int h, int colour1, int colour2)
{
    VWB_Hlin(x, x + w, y, colour2);
    VWB_Vlin(y, y + h, x, colour2);
    VWB_Hlin(x, x + w, y + h, colour1);
    VWB_Vlin(y, y + h, x + w, colour1);
}

void Message(const char* text)
{
    CA_CacheGrChunk(GR_FONT1);
    fontnumber = 1;

    uint16_t lineW = 0, fontH = 0;
    VW_MeasurePropString("", &lineW, &fontH);
    int height = fontH;
    int width = 0;
    char line[256];
    size_t length = 0;
    for (const char* s = text;; s++) {
        // Each line is measured on its own and the widest one sets the box width. Text past 255
        // characters in a line is printed but not measured.
        if (*s == '\n' || *s == '\0') {
            line[length] = '\0';
            VW_MeasurePropString(line, &lineW, &fontH);
            // The last line leaves room for Confirm's blinking cursor.
            const int w = lineW + (*s == '\0' ? 10 : 0);
            if (w > width)
                width = w;
            length = 0;
            if (*s == '\0')
                break;
            height += fontH;
        } else if (length < sizeof line - 1) {
            line[length++] = *s;
        }
    }

    textY = static_cast<uint16_t>(winHeight / 2 - height / 2);
    // Centres the text on column 160: a width of 100 gives textX 110 and a box from 105 to 215.
    // Vertical centring uses winHeight, so callers set that first to choose the area. The changed
    // winX and fontnumber 1 outlast the call.
    textX = winX = static_cast<uint16_t>(160 - width / 2);
    DrawWindow(textX - 5, textY - 5, width + 10, height + 10, TEXTCOLOR);
    DrawOutline(textX - 5, textY - 5, width + 10, height + 10, 0, HIGHLIGHT);
    SETFONTCOLOR(0, TEXTCOLOR);
    US_PrintText(text);
    VH_UpdateScreen();
}

bool Confirm(const char* text)
{
    Message(text);
    IN_ClearKeysDown();
    // A button or Escape still held from opening the box must not be taken as the answer.
    WaitKeyUp();

    // The cursor blinks where the text ended.
    const int x = textX, y = textY;
    bool bar = true;
    uint32_t lastBlinkTime = GetTimeCount();
    ControlReading ci;
    for (;;) {
        ReadAnyControl(&ci);
        if (Keyboard[sc_Y] || Keyboard[sc_N] || Keyboard[sc_Escape] || ci.button0 || ci.button1)
            break;
        if (GetTimeCount() - lastBlinkTime >= 10) {
            if (bar) {
                VWB_Bar(x, y, 8, 13, TEXTCOLOR);
            } else {
                px = x;
                py = y;
                VWB_DrawPropString("_");
            }
            VH_UpdateScreen();
            bar = !bar;
            lastBlinkTime = GetTimeCount();
        } else {
            PL_Delay(5);
        }
    }

    // The answer is taken before the keys are cleared. Y or button 0 means yes, even if Escape is
    // down as well.
    const bool yes = Keyboard[sc_Y] || ci.button0;
    if (yes)
        ShootSnd();
    IN_ClearKeysDown();
    WaitKeyUp();
    SD_PlaySound(yes ? SHOOTSND : ESCPRESSEDSND);
    return yes;
}

// ---------------------------------------------------------------------------------------
// Shared pieces

int StartCPMusic(int song)
{
    menusong = song;
    const int lastoffs = SD_MusicOff();
    // The music is off, so the audio thread no longer reads the chunk.
    UNCACHEAUDIOCHUNK(STARTMUSIC + song);
    SD_StartMusic(STARTMUSIC + song);
    return lastoffs;
}

void ClearMScreen()
{
    VWB_DrawPic(0, 0, GR_MENU_BACKDROP);
}

void DrawStripes(int y)
{
    // For y = 10 the bar fills rows 10 to 31, row 32 keeps the backdrop and the line is on row 33.
    VWB_Bar(0, y, 320, 22, 0);
    VWB_Hlin(0, 319, y + 23, 0);
}

void CacheLump(int first, int last)
{
    for (int i = first; i <= last; i++)
        CA_CacheGrChunk(i);
}

void UnCacheLump(int first, int last)
{
    for (int i = first; i <= last; i++)
        if (grsegs[i])
            UNCACHEGRCHUNK(i);
}

void ShootSnd()
{
    SD_PlaySound(SHOOTSND);
}

void SetupControlPanel()
{
    CA_CacheGrChunk(GR_FONT1);
    CacheLump(GR_MENU_BACKDROP, GR_MENU_OPTION_ON);
    SETFONTCOLOR(TEXTCOLOR, BKGDCOLOR);
    fontnumber = 1;
    winHeight = 200;
    // The border round the scaled picture.
    if (screenHeight % 200 != 0)
        VL_BarScaledCoord(0, 0, static_cast<int>(screenWidth), static_cast<int>(screenHeight), 0);

    // Save Game becomes active only when the panel opens during a level and a save function
    // exists.
    if (!inlevel)
        CA_LoadAllSounds();
    else if (savegamemenus.save)
        MainMenu[MI_SAVEGAME].avail = 1;

    if (IN_IsInputGrabbed())
        IN_CenterMouse();
}

void CleanupControlPanel()
{
    UnCacheLump(GR_MENU_BACKDROP, GR_MENU_OPTION_ON);
    fontnumber = 0;
}

// ---------------------------------------------------------------------------------------
// Start state

namespace {
// ResetMenuFramework covers just the variables listed here, so a new one has to be added to the
// list to be reset with them.
const PL_StartState startState(cursorredraw, lastchoice, pausemusic, menusong);
}  // namespace

void ResetMenuFramework()
{
    startState.Restore();
}
