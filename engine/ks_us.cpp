/*
 * Draws text through the proportional font, keeps a text window with a print position, reads menu
 * controls, runs a one-line text editor and hands out table-based random numbers. Text goes
 * through DrawAt, which sets the px and py that VWB_DrawPropString draws from; the printing calls
 * then advance textX and textY themselves. US_OpenWindow sets the window that the window-relative
 * calls measure against, so it comes before them. US_EditLine polls ReadAnyControl together with
 * LastScan and LastASCII, edits a private copy of the text and writes to the caller's buffer only
 * when the edit is accepted.
 */
#include "ks_us.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "ks_exit.h"
#include "ks_in.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_clock.h"

// ---------------------------------------------------------------------------------------
// Random numbers

constexpr uint8_t randomTable[256] = {
    0,   8,   109, 220, 222, 241, 149, 107, 75,  248, 254, 140, 16,  66,  74,  21,
    211, 47,  80,  242, 154, 27,  205, 128, 161, 89,  77,  36,  95,  110, 85,  48,
    212, 140, 211, 249, 22,  79,  200, 50,  28,  188, 52,  140, 202, 120, 68,  145,
    62,  70,  184, 190, 91,  197, 152, 224, 149, 104, 25,  178, 252, 182, 202, 182,
    141, 197, 4,   81,  181, 242, 145, 42,  39,  227, 156, 198, 225, 193, 219, 93,
    122, 175, 249, 0,   175, 143, 70,  239, 46,  246, 163, 53,  163, 109, 168, 135,
    2,   235, 25,  92,  20,  145, 138, 77,  69,  166, 78,  176, 173, 212, 166, 113,
    94,  161, 41,  50,  239, 49,  111, 164, 70,  60,  2,   37,  171, 75,  136, 156,
    11,  56,  42,  146, 138, 229, 73,  146, 77,  61,  98,  196, 135, 106, 63,  197,
    195, 86,  96,  203, 113, 101, 170, 247, 181, 113, 80,  250, 108, 7,   255, 237,
    129, 226, 79,  107, 112, 166, 103, 241, 24,  223, 239, 120, 198, 58,  60,  82,
    128, 3,   184, 66,  143, 224, 145, 224, 81,  206, 163, 45,  63,  90,  168, 114,
    59,  33,  159, 95,  28,  139, 123, 98,  125, 196, 15,  70,  194, 253, 54,  14,
    109, 226, 71,  17,  161, 93,  186, 87,  244, 138, 20,  52,  123, 251, 26,  36,
    17,  46,  52,  231, 232, 76,  31,  221, 84,  37,  216, 165, 212, 106, 197, 242,
    98,  43,  39,  175, 254, 145, 190, 84,  118, 222, 187, 136, 120, 163, 236, 249,
};

int32_t randomIndex = 0;

// With randomize set, the tick count loses its low four bits and the next eight become the index:
// 1000 ticks give 62. Without it the index is 0, so the sequence that follows is the same every
// time.
void US_SeedRandom(bool randomize)
{
    randomIndex = randomize ? static_cast<int32_t>((PL_GetTicks() >> 4) & 0xFF) : 0;
}

int US_Random()
{
    // The index advances before the read, so after a seed of 0 the first result is randomTable[1],
    // which is 8. Entry 0 is returned only when the index wraps from 255.
    randomIndex = (randomIndex + 1) & 0xFF;
    return randomTable[randomIndex];
}

// ---------------------------------------------------------------------------------------
// Start-up

bool textLayerStarted = false;

void US_Setup()
{
    // A repeated call must not reseed, or it would break a sequence already running.
    if (textLayerStarted)
        return;
    US_SeedRandom(true);
    textLayerStarted = true;
}

// Back to the start state: the next US_Setup seeds the random numbers again.
void US_Close()
{
    textLayerStarted = false;
    randomIndex = 0;
    // With a width of 0, US_CPrintLine rejects any text that has width until US_OpenWindow sets a
    // window again.
    winX = winY = winWidth = winHeight = 0;
    textX = textY = 0;
}

// ---------------------------------------------------------------------------------------
// Text window and print position

uint16_t winX, winY, winWidth, winHeight;
// Window and print position are in unscaled pixels; the drawing code multiplies by scaleFactor.
uint16_t textX, textY;

namespace {

constexpr int kWipeColor = 15;

// VWB_DrawPropString moves px along as it draws but leaves py alone. Neither reaches textX or
// textY, so callers that print in sequence must advance those.
void DrawAt(int x, int y, const char* string)
{
    px = x;
    py = y;
    VWB_DrawPropString(string);
}

void DrawAtIn(int x, int y, const char* string, uint8_t color)
{
    // fontcolor is global, so the caller's colour is put back for later text.
    const uint8_t ink = fontcolor;
    fontcolor = color;
    DrawAt(x, y, string);
    fontcolor = ink;
}

// Calls `line` for each piece between line feeds, with whether a line feed ended it.
template <typename Fn>
void ForEachLine(const char* string, Fn line)
{
    std::string piece;
    // "A\nB" gives "A" with true, then "B" with false. "A\n" gives only "A" with true, with no
    // empty piece after it, and an empty string gives no call at all.
    for (const char* s = string; *s;) {
        const char* end = std::strchr(s, '\n');
        if (!end) {
            line(std::string(s), false);
            return;
        }
        piece.assign(s, end);
        line(piece, true);
        s = end + 1;
    }
}

}  // namespace

void US_PrintText(const char* string)
{
    // A piece without a line feed leaves textX at its end, so the next call continues on the same
    // line. A line feed returns to winX and goes down by the font height, which is also measured
    // for an empty line. Nothing wraps or is cut at the window's edge.
    ForEachLine(string, [](const std::string& line, bool lineFeed) {
        uint16_t w, h;
        VW_MeasurePropString(line.c_str(), &w, &h);
        DrawAt(textX, textY, line.c_str());
        if (lineFeed) {
            textX = winX;
            textY = static_cast<uint16_t>(textY + h);
        } else {
            textX = static_cast<uint16_t>(textX + w);
        }
    });
}

void US_PrintUnsignedNum(uint32_t n)
{
    // Room for the ten digits of 4294967295 and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(n));
    US_PrintText(text);
}

void US_PrintSignedNum(int32_t n)
{
    // The longest value, -2147483648, takes eleven characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(n));
    US_PrintText(text);
}

// Centres one line without touching textX or textY. With x1 = 100, x2 = 200 and a width of 40, it
// starts at 100 + 60 / 2 = 130. The arithmetic is signed, so text wider than the box sticks out on
// both sides. Line feeds are not split here.
void US_PrintCenteredIn(const char* string, int x1, int y1, int x2, int y2)
{
    uint16_t w, h;
    VW_MeasurePropString(string, &w, &h);
    DrawAt(x1 + ((x2 - x1) - w) / 2, y1 + ((y2 - y1) - h) / 2, string);
}

void US_PrintWindowCentered(const char* string)
{
    US_PrintCenteredIn(string, winX, winY, winX + winWidth, winY + winHeight);
}

void US_CPrintLine(const char* string)
{
    uint16_t w, h;
    VW_MeasurePropString(string, &w, &h);
    // Checked before centring, so that winWidth - w below cannot be negative and start the text
    // left of the window.
    if (w > winWidth)
        ExitProgram("US_CPrintLine() - String exceeds width");
    DrawAt(winX + (winWidth - w) / 2, textY, string);
    textY = static_cast<uint16_t>(textY + h);
}

// Each piece is centred and moves textY down, including a last one without a line feed, unlike in
// US_PrintText.
void US_CPrintLines(const char* string)
{
    ForEachLine(string, [](const std::string& line, bool) { US_CPrintLine(line.c_str()); });
}

// ---------------------------------------------------------------------------------------
// Windows

void US_WipeWindow()
{
    VWB_Bar(winX, winY, winWidth, winHeight, kWipeColor);
    textX = winX;
    textY = winY;
}

// Position and size are in cells of 8 pixels, for the inside of the window. The frame takes one
// more cell on each side: x = 5 and w = 10 give an inside from 40 to 120, with frame columns at 32
// and 120.
void US_OpenWindow(int x, int y, int w, int h)
{
    winX = static_cast<uint16_t>(x * 8);
    winY = static_cast<uint16_t>(y * 8);
    winWidth = static_cast<uint16_t>(w * 8);
    winHeight = static_cast<uint16_t>(h * 8);
    textX = winX;
    textY = winY;
    US_WipeWindow();

    // The frame lies just outside the window.
    const int sx = winX - 8, sy = winY - 8;
    const int ex = winX + winWidth, ey = winY + winHeight;
    // The frame uses tiles 0 to 7 of latchpics[0], so LoadLatchMem must have run: 0, 2, 5 and 7
    // are corners, 1 and 6 the top and bottom, 3 and 4 the left and right.
    LatchDrawChar(sx, sy, 0);
    LatchDrawChar(sx, ey, 5);
    for (int i = winX; i <= ex - 8; i += 8) {
        LatchDrawChar(i, sy, 1);
        LatchDrawChar(i, ey, 6);
    }
    LatchDrawChar(ex, sy, 2);
    LatchDrawChar(ex, ey, 7);
    for (int i = winY; i <= ey - 8; i += 8) {
        LatchDrawChar(sx, i, 3);
        LatchDrawChar(ex, i, 4);
    }
}

// ---------------------------------------------------------------------------------------
// The combined control reading of the menus and the line editor

// The play module's input switches (kept in the configuration file).
extern bool usemouse;
extern bool usejoystick;

namespace {
constexpr int kMouseStep = 60;     // pixels from the screen centre that count as a direction
constexpr int kJoystickStep = 60;  // joystick deflection that counts as a direction
}  // namespace

// Sources are layered: IN_ReadControl fills the reading, the mouse overwrites what it has input
// for, and the joystick is consulted only when the mouse gave nothing. A source at rest leaves the
// earlier values standing.
void ReadAnyControl(ControlReading* ci)
{
    IN_ReadControl(0, ci);

    bool mouseactive = false;
    if (usemouse && IN_IsInputGrabbed()) {
        int mousex = 0, mousey = 0;
        IN_GetMousePosition(&mousex, &mousey);
        const int dx = mousex - static_cast<int>(screenWidth / 2);
        const int dy = mousey - static_cast<int>(screenHeight / 2);
        if (dy < -kMouseStep) {
            ci->dir = dir_North;
            mouseactive = true;
        } else if (dy > kMouseStep) {
            ci->dir = dir_South;
            mouseactive = true;
        }
        // Tested after the vertical axis, so a diagonal ends up horizontal: dx = 80 with dy = -90
        // gives dir_East.
        if (dx < -kMouseStep) {
            ci->dir = dir_West;
            mouseactive = true;
        } else if (dx > kMouseStep) {
            ci->dir = dir_East;
            mouseactive = true;
        }
        // Each step is one move: the pointer goes back to the centre for the next.
        if (mouseactive)
            IN_CenterMouse();

        const int buttons = IN_MouseButtons();  // right is bit 1, middle bit 2
        // A pressed mouse button replaces all four button values. button1 and button2 keep their
        // raw bits, 2 and 4, so test them for non-zero, not for 1.
        if (buttons) {
            ci->button0 = (buttons & 1) != 0;
            ci->button1 = static_cast<uint8_t>(buttons & 2);
            ci->button2 = static_cast<uint8_t>(buttons & 4);
            ci->button3 = 0;
            mouseactive = true;
        }
    }

    if (usejoystick && !mouseactive) {
        int jx = 0, jy = 0;
        IN_GetJoyDelta(&jx, &jy);
        if (jy < -kJoystickStep)
            ci->dir = dir_North;
        else if (jy > kJoystickStep)
            ci->dir = dir_South;
        if (jx < -kJoystickStep)
            ci->dir = dir_West;
        else if (jx > kJoystickStep)
            ci->dir = dir_East;

        const int buttons = IN_JoyButtons();
        // Only the low four bits count; other bits alone leave the earlier button values in place.
        if (buttons & 15) {
            ci->button0 = (buttons & 1) != 0;
            ci->button1 = static_cast<uint8_t>(buttons & 2);
            ci->button2 = static_cast<uint8_t>(buttons & 4);
            ci->button3 = static_cast<uint8_t>(buttons & 8);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Line editor

namespace {

// One byte of each US_MAXSTRING array is kept for the terminator.
constexpr int kMaxLength = US_MAXSTRING - 1;
constexpr uint8_t kCursorGlyph = 128;
constexpr int32_t kKeyRepeatDelay = 17;  // tics a direction is held before it repeats
constexpr int32_t kKeyRepeatStep = 8;    // then tics between repeats
constexpr int32_t kButtonDelay = 17;
constexpr int32_t kBlinkTics = 35;
constexpr int32_t kBlinkReset = 70;      // makes the cursor show on the next pass

// The characters the directions step through; anything else counts as the space.
constexpr char kEditRing[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ.,-!?0123456789";
// Leaves out the terminator, so stepping never lands on it.
constexpr int kEditRingSize = sizeof kEditRing - 1;

char RingStep(char c, int step)
{
    const char* at = c ? std::strchr(kEditRing, c) : nullptr;
    const int i = at ? static_cast<int>(at - kEditRing) : 0;
    // Adding the ring size keeps the remainder from going negative: from the space, index 0, a
    // step of -1 gives (0 - 1 + 42) % 42 = 41, the '9'.
    return kEditRing[(i + step + kEditRingSize) % kEditRingSize];
}

// Whether the last toggle drew the glyph or erased it. Calls must therefore come in pairs with the
// same text and cursor, or the erase lands in another place than the drawing.
bool cursorGlyphShown = false;

int TextWidth(const char* s)
{
    uint16_t w, h;
    VW_MeasurePropString(s, &w, &h);
    return w;
}

// Times on the tic clock, compared as signed differences so a time set ahead of now (the
// first button time) does not read as long past.
int32_t TicsSince(uint32_t now, uint32_t then)
{
    // With now = 1000 and then = 1017 this gives -17; left unsigned it would be over four billion.
    return static_cast<int32_t>(now - then);
}

}  // namespace

void US_ToggleEditCursor(int x, int y, const char* s, int cursor)
{
    char head[US_MAXSTRING];
    // Copies just the first `cursor` characters; their width is the offset of the insertion point.
    std::snprintf(head, sizeof head, "%.*s", cursor, s);
    const int w = TextWidth(head);
    cursorGlyphShown = !cursorGlyphShown;
    const char glyph[2] = {static_cast<char>(kCursorGlyph), '\0'};
    // One pixel left of the insertion point; at the screen's left edge that would draw
    // outside the screen, so the cursor stays on it.
    const int cursorX = std::max(x + w - 1, 0);
    DrawAtIn(cursorX, y, glyph, cursorGlyphShown ? fontcolor : backcolor);
}

// Returns true when accepted and false when cancelled, with buffer then untouched. A maxChars or
// maxWidth of 0 means no limit beyond kMaxLength. defaultText is cut only to kMaxLength, not to
// maxChars, so buffer needs room for that too. Each pass erases the cursor, applies a direction,
// then buttons, then the key, and finally redraws what changed.
bool US_EditLine(int x, int y, char* buffer, const char* defaultText, bool allowCancel,
                 int maxChars, int maxWidth)
{
    // olds is the text as last drawn, needed to erase it.
    char s[US_MAXSTRING] = "", olds[US_MAXSTRING] = "";
    if (defaultText)
        std::snprintf(s, sizeof s, "%s", defaultText);
    int cursor = static_cast<int>(std::strlen(s));
    bool redraw = true, cursorMoved = true, cursorVisible = false, done = false;
    bool result = false;

    // Directions grow the text only up to the buffer even when maxChars allows more.
    const int directionLimit = (maxChars > 0 && maxChars < kMaxLength) ? maxChars : kMaxLength;
    // Measures the text before the new character is added, so the character that reaches maxWidth
    // still goes in and the next is refused.
    auto atLimit = [&](int length, int limit) {
        return length >= limit || (maxWidth != 0 && TextWidth(s) >= maxWidth);
    };

    uint32_t lastBlink = GetTimeCount();
    uint32_t lastDirTime = lastBlink, lastDirStep = lastBlink;
    // Set ahead of the clock, so buttons count only once more than 34 tics have passed: 17 until
    // this time and 17 of delay.
    uint32_t lastButtonTime = lastBlink + kButtonDelay;
    Direction lastDir = dir_None;
    // Drops a key left over from before the editor opened.
    LastScan = sc_None;
    LastASCII = 0;

    while (!done) {
        ControlReading ci;
        ReadAnyControl(&ci);
        // Must come before s or cursor changes, since the glyph's place is measured from both.
        if (cursorVisible)
            US_ToggleEditCursor(x, y, s, cursor);

        // Taken and cleared at once so that one key press acts in one pass only.
        const ScanCode sc = LastScan;
        char c = LastASCII;
        LastScan = sc_None;
        LastASCII = 0;
        bool checkKeys = true;
        const uint32_t now = GetTimeCount();
        int length = static_cast<int>(std::strlen(s));

        // Directions: the ring of characters and the cursor, with a held direction repeating.
        if (ci.dir != lastDir || (TicsSince(now, lastDirTime) > kKeyRepeatDelay &&
                                  TicsSince(now, lastDirStep) > kKeyRepeatStep)) {
            // A change acts at once; a held direction pressed at tic 100 repeats at 118 at the
            // earliest, then at 127. Letting go is a change too, so pressing the same direction
            // again acts without waiting.
            if (ci.dir != lastDir) {
                lastDir = ci.dir;
                lastDirTime = now;
            }
            lastDirStep = now;
            switch (ci.dir) {
            case dir_North:
            case dir_South:
                if (cursor == length) {
                    if (atLimit(length, directionLimit))
                        break;
                    // At the end of the text the step below overwrites the terminator, so a new
                    // one goes in first. The old terminator counts as the space: north appends
                    // 'A', south '9'. The cursor stays, so further steps change that same
                    // character.
                    s[cursor + 1] = '\0';
                }
                s[cursor] = RingStep(s[cursor], ci.dir == dir_North ? 1 : -1);
                redraw = true;
                break;
            case dir_East:
                if (cursor >= kMaxLength)
                    break;
                if (cursor == length) {
                    if (atLimit(length, directionLimit))
                        break;
                    s[cursor] = ' ';
                    s[cursor + 1] = '\0';
                }
                cursor++;
                cursorMoved = true;
                // Skips the key taken in this pass, so an arrow key that also arrived as a
                // direction does not move the cursor twice.
                checkKeys = false;
                break;
            case dir_West:
                if (cursor == 0)
                    break;
                // Going back over a trailing space removes it, which undoes the spaces that
                // dir_East appends. With "AB " and the cursor on the space, the text becomes "AB"
                // and the cursor goes to the 'B'.
                if (s[cursor] == ' ' && s[cursor + 1] == '\0')
                    s[cursor] = '\0';
                cursor--;
                cursorMoved = true;
                checkKeys = false;
                break;
            default:
                break;
            }
            // The direction may have lengthened or cut the text, and the moves below depend on the
            // exact length.
            length = static_cast<int>(std::strlen(s));
        }

        // Buttons, once the editor has been open a moment (a held accept button would
        // otherwise end it at once).
        if (TicsSince(now, lastButtonTime) > kButtonDelay) {
            if (ci.button0) {
                std::strcpy(buffer, s);
                done = true;
                result = true;
                checkKeys = false;
            } else if (ci.button1 && allowCancel) {
                done = true;
                result = false;
                checkKeys = false;
            } else if (ci.button2) {
                if (cursor > 0) {
                    // The count includes the terminator. For "ABCD" with the cursor at 2, three
                    // bytes move down by one and leave "ACD".
                    std::memmove(s + cursor - 1, s + cursor, length - cursor + 1);
                    cursor--;
                    length--;
                    redraw = true;
                }
                // Restarts the delay, so a held button deletes one character at a time instead of
                // one each pass.
                lastButtonTime = now;
                cursorMoved = true;
                checkKeys = false;
            }
        }

        // Keys handled here clear c, so a character delivered with them is not typed as well.
        if (checkKeys) {
            switch (sc) {
            case sc_LeftArrow:
                if (cursor > 0)
                    cursor--;
                cursorMoved = true;
                c = 0;
                break;
            case sc_RightArrow:
                if (s[cursor])
                    cursor++;
                cursorMoved = true;
                c = 0;
                break;
            case sc_Home:
                cursor = 0;
                cursorMoved = true;
                c = 0;
                break;
            case sc_End:
                cursor = length;
                cursorMoved = true;
                c = 0;
                break;
            case sc_Delete:
                if (s[cursor]) {
                    // Moves the text after the cursor together with its terminator; the cursor
                    // stays where it is.
                    std::memmove(s + cursor, s + cursor + 1, length - cursor);
                    length--;
                    redraw = true;
                }
                cursorMoved = true;
                c = 0;
                break;
            case sc_BackSpace:
                if (cursor > 0) {
                    std::memmove(s + cursor - 1, s + cursor, length - cursor + 1);
                    cursor--;
                    length--;
                    redraw = true;
                }
                cursorMoved = true;
                c = 0;
                break;
            case sc_Return:
                std::strcpy(buffer, s);
                done = true;
                result = true;
                c = 0;
                break;
            case sc_Escape:
                // Without allowCancel the key is swallowed and the editor stays open.
                if (allowCancel) {
                    done = true;
                    result = false;
                }
                c = 0;
                break;
            case sc_Insert:
            case sc_PgUp:
            case sc_PgDn:
            case sc_UpArrow:
            case sc_DownArrow:
            case sc_Keypad5:
                c = 0;
                break;
            default:
                break;
            }

            // Typed characters may be any printable ones, not just those of kEditRing. The cast
            // matters because isprint is undefined for negative char values. The length test keeps
            // room for the terminator that the move below shifts up.
            if (c && std::isprint(static_cast<unsigned char>(c)) && length < kMaxLength &&
                (maxChars == 0 || length < maxChars) &&
                (maxWidth == 0 || TextWidth(s) < maxWidth)) {
                std::memmove(s + cursor + 1, s + cursor, length - cursor + 1);
                s[cursor++] = c;
                redraw = true;
            }
        }

        if (redraw) {
            // The old text is painted over in backcolor, so this has to happen before olds takes
            // the new text.
            DrawAtIn(x, y, olds, backcolor);
            std::memcpy(olds, s, sizeof olds);
            DrawAt(x, y, s);
            redraw = false;
        }

        if (cursorMoved) {
            // The glyph was already erased at the top of the pass. Setting lastBlink 70 tics back
            // exceeds kBlinkTics just below, so the cursor turns visible at its new place in this
            // same pass and stays solid while it moves.
            cursorVisible = false;
            lastBlink = now - kBlinkReset;
            cursorMoved = false;
        }
        if (TicsSince(now, lastBlink) > kBlinkTics) {
            lastBlink = now;
            cursorVisible = !cursorVisible;
        } else {
            PL_Delay(5);
        }
        // From here cursorVisible matches what is on the screen, which the erase at the top of the
        // next pass relies on.
        if (cursorVisible)
            US_ToggleEditCursor(x, y, s, cursor);

        VH_UpdateScreen();
    }

    // The last pass may have left the glyph drawn; erasing it also returns cursorGlyphShown to
    // false for the next edit.
    if (cursorVisible)
        US_ToggleEditCursor(x, y, s, cursor);
    if (!result)
        DrawAt(x, y, olds);
    VH_UpdateScreen();
    IN_ClearKeysDown();
    return result;
}
