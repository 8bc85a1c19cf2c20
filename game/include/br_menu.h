// The control panel: the menu framework, cursor and message boxes (br_menu.cpp), the main
// menu with new game and quit (br_menu_main.cpp), the sound, control and view settings
// (br_menu_settings.cpp) and the save and load menus (br_menu_save.cpp). All of it draws on
// the virtual 320 x 200 screen in the menu font.
#pragma once
#include <cstdint>

#include "ks_in.h"
#include "ks_us.h"

// ---------------------------------------------------------------------------------------
// Records

// One menu: where it is drawn and where its cursor is (kept between visits).
struct CP_iteminfo {
    int16_t left;    // cursor column; the text starts at left + indent
    int16_t top;     // first row; row i is at top + 13 * i
    int16_t amount;  // number of items
    int16_t curpos;  // item under the cursor, -1 before the first visit
    int16_t indent;
};

// One item: 0 disabled (shown, skipped by the cursor), 1 normal, 2 and 3 selectable in other
// colours. The routine (if any) runs when the item is chosen.
struct CP_itemtype {
    int16_t avail;
    char label[36];
    void (*routine)(int);
};

// Palette indices of the menus.
constexpr uint8_t TEXTCOLOR = 23;
constexpr uint8_t HIGHLIGHT = 19;
constexpr uint8_t READCOLOR = 74;
constexpr uint8_t READHCOLOR = 71;
constexpr uint8_t DEACTIVE = 155;
constexpr uint8_t BORD2COLOR = 147;
constexpr uint8_t BKGDCOLOR = 157;

constexpr int MENUROWHEIGHT = 13;

// Songs of the menus.
constexpr int MENUSONG = 14;
constexpr int INTROSONG = 23;

extern bool cursorredraw;  // the item last chosen is reprinted highlighted on the next visit
extern int32_t lastchoice;
extern int32_t pausemusic;  // 1: the Pause key switches the menu music off, 0: on
extern int32_t menusong;    // song last started by StartCPMusic

// ---------------------------------------------------------------------------------------
// Framework

// Runs the menu until an item is chosen (its index) or Escape (-1). `routine`, if given, is
// called with the cursor's item whenever the cursor moves or blinks.
int HandleMenu(CP_iteminfo* menu, CP_itemtype* items, void (*routine)(int));
void DrawMenu(const CP_iteminfo* menu, const CP_itemtype* items);
void SetTextColor(const CP_itemtype* item, bool highlighted);
void DrawMenuGun(const CP_iteminfo* menu);

// ReadAnyControl (ks_us.h) merges keyboard, mouse and joystick for the menus.
void WaitKeyUp();
void TicDelay(int count);
void CheckPause();

void DrawWindow(int x, int y, int w, int h, int colour);
void DrawOutline(int x, int y, int w, int h, int colour1, int colour2);

// A box centred in the text window's height; Confirm waits for Y (or button 0) and N, Escape
// (or button 1) and answers yes for the first two.
void Message(const char* text);
bool Confirm(const char* text);

void ClearMScreen();  // the backdrop over the whole screen (GR_MENU_BACKDROP cached)
void DrawStripes(int y);  // a black bar 320 x 22 at y and a black line at y + 23
void CacheLump(int first, int last);
void UnCacheLump(int first, int last);
// Stops the music, drops the song's cached chunk and starts the song from its beginning.
// Returns where the previous music stopped, so the caller can resume it from there.
int StartCPMusic(int song);
void ShootSnd();

void SetupControlPanel();
void CleanupControlPanel();

// ---------------------------------------------------------------------------------------
// The control panel

enum : int {
    MI_NEWGAME, MI_SOUND, MI_CONTROL, MI_LOADGAME, MI_SAVEGAME, MI_CHANGEVIEW, MI_VIEWSCORES,
    MI_BACKTODEMO, MI_QUIT,
};
extern CP_iteminfo MainItems;
extern CP_itemtype MainMenu[9];
extern CP_iteminfo SkillItems;
extern CP_itemtype SkillMenu[4];

extern int32_t quickslotready;  // a game was saved or loaded this run: F8/F9 act on its slot
extern int32_t leavemenus;

constexpr int NUMQUITTEXTS = 9;
extern const char* const quittexts[NUMQUITTEXTS];
// The quit question a pair of random bytes picks (the ninth only through the second byte).
const char* PickQuitText();

// Opens the menus: with 0 from the attract loop, with the key pressed (Escape, F1..F10) in
// play. Returns when play or the attract loop is to go on; a new game or a loaded game is
// then requested through newgamerequested / resumingsave.
void US_ControlPanel(ScanCode scancode);
// F7 (end game), F8 (quick save), F9 (quick load), F10 (quit) during a level; true if handled.
bool CP_CheckQuick(ScanCode scancode);

void MenuNewGame(int);
void MenuViewScores(int);
bool MenuEndGame(int);
void MenuQuit(int);
void PaintMainMenu();
void PaintSkillMenu();
void PaintSkillFace(int which);
void EnableEndGameMenuItem();

// The save and load menus plug in here: br_menu_save.cpp sets these (in SetupSaveGames, or
// by initialising them to its MenuLoadGame / MenuSaveGame). Each takes quick = 1 for F8/F9
// (act on the slot under the save/load cursor) or 0 for the menu, and returns true when a
// game was loaded or saved. quickslot returns the description of that slot, or null when it
// is empty. While they are null the main menu's Load Game and Save Game items are inactive,
// F2/F3 open nothing and F8/F9 do nothing.
struct savegamemenus_t {
    int (*load)(int quick);
    int (*save)(int quick);
    const char* (*quickslot)();
};
extern savegamemenus_t savegamemenus;

// ---------------------------------------------------------------------------------------
// Settings

extern CP_iteminfo SoundItems;
extern CP_itemtype SoundMenu[12];
extern CP_iteminfo ControlItems;
extern CP_itemtype ControlMenu[4];
extern CP_iteminfo CustomItems;
extern CP_itemtype CustomMenu[9];

enum : int { CTL_MOUSEENABLE, CTL_MOUSESENS, CTL_JOYENABLE, CTL_CUSTOMIZE };

// Name of a key code as the customize screen shows it ("?" for codes without one).
const char* KeyName(ScanCode code);

// Columns of the customize screen: the game button (three button rows) or the direction
// (movement row) each column edits, and which columns each kind of row may edit.
extern const int32_t buttoncolumns[4];
extern const int32_t movecolumns[4];
struct CustomCtrls {
    bool allowed[4];
};
enum : int { CUSTOM_MOUSE, CUSTOM_JOYSTICK, CUSTOM_KEYBUTTONS, CUSTOM_KEYMOVES };
extern const CustomCtrls customrows[4];

void MenuSound(int);
void MenuControl(int);
void MenuChangeView(int);
void MouseSensitivity(int);
void CustomControls(int);
void DefineMouseBtns();
void DefineJoyBtns();
void AssignKeyButtons();
void AssignKeyMoves();

void DrawSoundScreen();
void DrawControlScreen();
void DrawSensitivity();
void DrawCustomizeScreen();
void DrawViewSizeScreen(int size);

// ---------------------------------------------------------------------------------------
// Save and load menus (br_menu_save.cpp): ten slots, drawn by PrintSlot rather than by labels

extern CP_iteminfo SlotItems;  // curpos: the slot the quick keys use
extern CP_itemtype SlotMenu[10];
extern int32_t litslot;        // the slot last drawn highlighted

int MenuLoadGame(int quick);
int MenuSaveGame(int quick);
// The description of the slot under the save/load cursor, or null when it is empty.
const char* QuickSlotDescription();
void DrawSlotScreen(bool saving);
void PrintSlot(int slot, int colour);
void MarkSlot(int slot);
void DrawDiskBox(bool saving);
// A message box about a saved game that the player acknowledges with a key.
void SaveGameMessage(const char* text);

// Back to the start state: the menu framework, the main, save and settings menus.
void ResetMenuFramework();
void ResetMainMenus();
void ResetSaveMenus();
void ResetSettingsMenus();
