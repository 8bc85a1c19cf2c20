// The graphics-archive pictures outside the status bar: menu backdrop, titles and headings,
// cursor and markers, the tally characters and player, title, credits, rating, pause and
// get-ready pictures. Each background is the exact colour the game paints behind it.
#include <algorithm>
#include <cmath>

#include "art.h"
#include "art_parts.h"
#include "figures.h"

namespace hlv::art {
namespace {

// Colours the menus and screens fill behind these pictures.
const Col kMenuBody = PaletteColour(41);     // backdrop, also the high-score text background
const Col kMenuWindow = PaletteColour(157);  // menu windows
const Col kBoxGrey = PaletteColour(23);      // message boxes and the disk box
const Col kTally = PaletteColour(127);       // the level-completed screen
const Col kRating = PaletteColour(130);      // the rating screen
const Col kGold = C(255, 220, 90), kGoldDeep = C(200, 110, 20);

Canvas Backdrop()
{
    Canvas cv(320, 200, kMenuBody);
    // A quiet border around the edge; the middle stays the plain colour that headings and
    // titles are drawn on.
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            int d = std::min({x, y, 319 - x, 199 - y});
            if (d < 4)
                cv.at(x, y) = kMenuBody * (0.55f + d * 0.1f);
        }
    Frame(cv, 4, 4, 312, 192, kMenuBody * 1.45f, kMenuBody * 0.5f);
    return cv;
}

// The part of the backdrop a picture drawn at (x, y) covers, so that its edges and border
// line continue under the picture.
Canvas BackdropAt(int x, int y, int w, int h)
{
    static const Canvas full = Backdrop();
    Canvas cv(w, h, kMenuBody);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++)
            if (full.in(x + i, y + j))
                cv.at(i, j) = full.at(x + i, y + j);
    return cv;
}

// A title strip as the menus draw it at (x, 0): backdrop above y 10, the black stripe below.
Canvas Title(const std::string& text, int x, int w)
{
    Canvas cv = BackdropAt(x, 0, w, 32);
    Rect(cv, 0, 10, w, 22, C(0, 0, 0));
    int tw = TitleWidth(text, 2);
    DrawTitle(cv, (w - tw) / 2, 12, text, kGold, kGoldDeep, 2);
    return cv;
}

Canvas Heading(const std::string& text, int x, int y, int w, int h, Col top = C(250, 250, 255),
               Col bottom = C(150, 160, 200))
{
    Canvas cv = BackdropAt(x, y, w, h);
    const Col bg = kMenuBody;
    int tw = TextWidth(text, 1, true);
    int ty = (h - 9) / 2;
    DrawText(cv, (w - tw) / 2 + 1, ty + 1, text, bg * 0.35f, 1, true);
    Canvas ink(w, h, Col{}, 0.0f);
    DrawText(ink, (w - tw) / 2, ty, text, top, 1, true);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++)
            if (ink.al(i, j) > 0.5f)
                cv.at(i, j) = Mix(top, bottom, std::clamp((j - ty) / 8.0f, 0.0f, 1.0f));
    return cv;
}

Canvas KeyStrip()
{
    Canvas cv = BackdropAt(112, 184, 208, 16);
    const char* text = "Arrows move  Enter picks  Esc back";
    DrawText(cv, (200 - TextWidth(text)) / 2, 3, text, C(230, 200, 120));
    return cv;
}

Canvas Cursor(bool lit)
{
    Canvas cv(24, 16, kMenuWindow);
    Col c = lit ? C(255, 240, 150) : C(230, 170, 40);
    Poly(cv, {3, 3, 20, 8, 3, 13, 7, 8}, c * 0.6f);
    Poly(cv, {2, 2, 19, 7.5f, 2, 12, 6, 7.5f}, c);
    if (lit)
        Disc(cv, 7, 6, 1.5f, C(255, 255, 255));
    return cv;
}

Canvas Marker(bool on)
{
    Canvas cv(12, 12, kMenuWindow);
    Disc(cv, 6, 6, 5, C(150, 150, 160));
    Disc(cv, 6, 6, 4, C(30, 30, 40));
    if (on)
        Disc(cv, 6, 6, 2.8f, C(255, 210, 60)), Disc(cv, 5.3f, 5.3f, 1, C(255, 255, 220));
    return cv;
}

Canvas DiskPic(int frame)
{
    Canvas cv(32, 32, kBoxGrey);
    Rect(cv, 3, 3, 26, 26, C(40, 50, 110));
    Frame(cv, 3, 3, 26, 26, C(90, 100, 170), C(20, 25, 60));
    Rect(cv, 8, 3, 16, 9, C(190, 195, 200));
    Rect(cv, 18, 4, 4, 7, C(40, 50, 110));
    Rect(cv, 7, 16, 18, 12, C(235, 235, 225));
    for (int l = 0; l < 3; l++)
        Rect(cv, 9, 19 + l * 3, 14, 1, C(120, 120, 140));
    Disc(cv, 26, 26, 1.5f, frame ? C(255, 60, 40) : C(90, 30, 30));
    return cv;
}

Canvas TallyChar(unsigned char ch, int w)
{
    Canvas cv(w, 16, kTally);
    int gw, gh;
    std::vector<float> cov = SmoothGlyph(ch, w == 16 ? 2.7f : 1.6f, 1.85f, 2.6f, gw, gh);
    int ox = (w - gw) / 2, oy = 1;
    for (int pass = 0; pass < 2; pass++)
        for (int j = 0; j < gh; j++)
            for (int i = 0; i < gw; i++) {
                if (cov[size_t(j) * gw + i] < 0.4f)
                    continue;
                if (pass == 0)
                    cv.put(ox + i + 1, oy + j + 1, C(0, 20, 20));
                else
                    cv.put(ox + i, oy + j, Mix(C(255, 250, 200), C(240, 160, 30), j / 13.0f));
            }
    return cv;
}

// The player at the tally: the status-bar face drawn twice as large over the shoulders,
// rising a little with each breath.
Canvas TallyPlayer(int breath)
{
    Canvas cv(96, 96, kTally);
    const Col tunic = C(35, 45, 130);
    float lift = breath ? 1.5f : 0;
    Ellipse(cv, 48, 100 - lift, 44, 34, tunic * 0.6f);
    Ellipse(cv, 48, 99 - lift, 42, 32, tunic);
    Ellipse(cv, 40, 88 - lift, 22, 14, tunic * 1.2f, 0.6f);
    for (int strap = -1; strap <= 1; strap += 2)
        Line(cv, 48 + strap * 26, 76 - lift, 48 + strap * 12, 96, 4, C(90, 60, 30));
    Canvas face = PlayerFace(0, 1, 0, kTally);
    int ox = 24, oy = int(12 - lift);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 24; x++) {
            Col c = face.at(x, y);
            bool bg = std::fabs(c.r - kTally.r) < 1 && std::fabs(c.g - kTally.g) < 1 &&
                      std::fabs(c.b - kTally.b) < 1;
            if (bg)
                continue;
            for (int dy = 0; dy < 2; dy++)
                for (int dx = 0; dx < 2; dx++)
                    cv.put(ox + x * 2 + dx, oy + y * 2 + dy, c);
        }
    return cv;
}

// A night view of the fortress for the title; the moon's centre is given, so each picture
// can keep it clear of what it lays over the sky.
Canvas TitleScene(float moonX = 282, float moonY = 86)
{
    Canvas cv(320, 200);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            Col sky = Mix(C(20, 20, 60), C(150, 70, 60), std::clamp((y - 20) / 150.0f, 0.0f, 1.0f));
            cv.at(x, y) = sky;
        }
    for (int i = 0; i < 70; i++) {  // stars
        int x = int(Hash(i, 1, 11) * 320), y = int(Hash(i, 2, 11) * 90);
        cv.put(x, y, C(255, 255, 230), 0.5f + Hash(i, 3, 11) * 0.5f);
    }
    // On the title the moon stands clear of the lettering (rows 8..60), low over the
    // right-hand tower.
    Disc(cv, moonX, moonY, 12, C(250, 240, 200));
    Disc(cv, moonX + 5, moonY - 4, 10, Mix(C(20, 20, 60), C(150, 70, 60), 0.4f));
    // Mountains, then the fortress on its rock.
    for (int x = 0; x < 320; x++) {
        float m1 = 125 + std::sin(x * 0.021f) * 18 + std::sin(x * 0.07f + 1) * 7;
        for (int y = int(m1); y < 200; y++)
            cv.at(x, y) = Mix(C(40, 35, 70), C(25, 20, 40), (y - m1) / 60);
        float m2 = 158 + std::sin(x * 0.03f + 2) * 10 + std::sin(x * 0.11f) * 4;
        for (int y = int(m2); y < 200; y++)
            cv.at(x, y) = C(20, 16, 24) * (1 + (Hash(x, y, 5) - 0.5f) * 0.2f);
    }
    const Col wall = C(35, 30, 40), lit = C(255, 200, 90);
    auto tower = [&](int x, int w, int top) {
        Rect(cv, x, top, w, 200 - top, wall);
        for (int m = 0; m < w; m += 6)
            Rect(cv, x + m, top - 5, 4, 5, wall);
        for (int wy = top + 10; wy < 170; wy += 18)
            for (int wx = x + 4; wx + 3 < x + w - 2; wx += 9)
                if (Hash(wx, wy, 13) > 0.45f)
                    Rect(cv, wx, wy, 3, 5, lit);
    };
    Rect(cv, 70, 140, 180, 60, wall);
    for (int m = 70; m < 250; m += 8)
        Rect(cv, m, 135, 5, 5, wall);
    tower(60, 26, 112);
    tower(234, 26, 112);
    tower(132, 56, 84);
    // The keep's roof and flag stay below the lettering.
    Poly(cv, {128, 84, 160, 64, 192, 84}, C(50, 30, 40));
    Rect(cv, 159, 56, 2, 10, C(90, 80, 70));
    Poly(cv, {161, 56, 173, 59, 161, 62}, C(160, 30, 30));
    Ellipse(cv, 160, 182, 10, 14, C(10, 8, 12));
    Rect(cv, 150, 182, 20, 18, C(10, 8, 12));
    return cv;
}

// The credits over the night view of the fortress: the text on a dark panel between the
// heading and the walls, a guard's lantern at each side of the gate.
Canvas Credits()
{
    // The moon sits in the strip right of the text panel (x 30..290) instead of half under it.
    Canvas cv = TitleScene(305, 92);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            if (y < 150)
                cv.at(x, y) = cv.at(x, y) * 0.55f;
    DrawTitle(cv, (320 - TitleWidth("HALVARD", 3)) / 2, 8, "HALVARD", kGold, kGoldDeep, 3);
    TowerEmblem(cv, 40, 22, 8, C(230, 200, 100), C(40, 30, 20));
    TowerEmblem(cv, 280, 22, 8, C(230, 200, 100), C(40, 30, 20));
    Rect(cv, 30, 42, 260, 100, C(10, 10, 24), 0.8f);
    Frame(cv, 30, 42, 260, 100, C(120, 130, 180), C(30, 30, 60));
    const char* lines[] = {"A game on the Brakmor engine",
                           "",
                           "Code, pictures, sound, music and maps",
                           "were all made for this project",
                           "by the Brakmor team.",
                           "",
                           "The fortress, its guards and",
                           "their colours are our own invention.",
                           "",
                           "Thank you for playing!"};
    int y = 47;
    for (const char* line : lines) {
        std::string s = line;
        DrawText(cv, (320 - TextWidth(s)) / 2, y, s,
                 s.rfind("Thank", 0) == 0 ? kGold : C(210, 215, 235));
        y += 9;
    }
    for (int side = -1; side <= 1; side += 2) {  // lanterns by the gate
        float x = 160 + side * 22;
        Rect(cv, int(x) - 1, 168, 2, 14, C(60, 50, 40));
        Disc(cv, x, 166, 3.5f, C(255, 200, 90));
        Disc(cv, x, 166, 7, C(255, 190, 80), 0.25f);
    }
    return cv;
}

Canvas Rating()
{
    Canvas cv(104, 80, kRating);
    Rect(cv, 2, 2, 100, 76, C(20, 20, 30));
    Frame(cv, 2, 2, 100, 76, C(240, 240, 240), C(120, 120, 130));
    Frame(cv, 4, 4, 96, 72, C(120, 120, 130), C(240, 240, 240));
    // A shield with the tower on it between two sprays of leaves.
    Poly(cv, {40, 8, 64, 8, 64, 24, 52, 33, 40, 24}, C(150, 30, 30));
    Poly(cv, {42, 10, 62, 10, 62, 23, 52, 31, 42, 23}, C(190, 40, 40));
    TowerEmblem(cv, 52, 20, 6, C(230, 200, 100), C(60, 40, 20));
    for (int side = -1; side <= 1; side += 2)
        for (int k = 0; k < 5; k++) {
            float a = (0.9f + k * 0.42f), r = 17;
            float lx = 52 + side * std::sin(a) * r, ly = 20 + std::cos(a) * r * -0.9f + 6;
            Ellipse(cv, lx, ly, 2.6f, 1.5f, C(60, 150, 60));
            Ellipse(cv, lx - 0.5f, ly - 0.4f, 1.4f, 0.8f, C(110, 200, 100));
        }
    const char* lines[] = {"PLAY FAIR", "Pixel peril,", "fortress fights", "and loud doors"};
    for (int i = 0; i < 4; i++) {
        std::string s = lines[i];
        DrawText(cv, 52 - TextWidth(s) / 2, 36 + i * 10, s, i ? C(220, 220, 230) : kGold);
    }
    return cv;
}

Canvas Paused()
{
    Canvas cv(64, 40, C(20, 20, 40));
    Frame(cv, 0, 0, 64, 40, C(160, 170, 220), C(40, 40, 80));
    Frame(cv, 2, 2, 60, 36, C(40, 40, 80), C(160, 170, 220));
    std::string t = "PAUSED";
    DrawText(cv, 32 - TextWidth(t, 1, true) / 2, 10, t, kGold, 1, true);
    std::string k = "any key";
    DrawText(cv, 32 - TextWidth(k) / 2, 24, k, C(200, 200, 220));
    return cv;
}

Canvas GetReady()
{
    Canvas cv(224, 48, C(16, 20, 40));
    Frame(cv, 0, 0, 224, 48, C(150, 160, 210), C(30, 30, 60));
    Frame(cv, 2, 2, 220, 44, C(30, 30, 60), C(150, 160, 210));
    TowerEmblem(cv, 20, 20, 7, C(230, 200, 100), C(50, 40, 20));
    TowerEmblem(cv, 204, 20, 7, C(230, 200, 100), C(50, 40, 20));
    int tw = TitleWidth("GET READY", 3);
    DrawTitle(cv, (224 - tw) / 2, 6, "GET READY", kGold, kGoldDeep, 3);
    return cv;
}

Canvas Finished()
{
    Canvas cv(16, 12, kMenuBody);
    TowerEmblem(cv, 8, 6, 4, C(255, 210, 60), C(60, 20, 10));
    return cv;
}

Canvas ScoresTitle()
{
    Canvas cv = BackdropAt(0, 0, 320, 72);
    Rect(cv, 0, 10, 320, 22, C(0, 0, 0));
    DrawTitle(cv, (320 - TitleWidth("HIGH SCORES", 2)) / 2, 12, "HIGH SCORES", kGold, kGoldDeep, 2);
    // Column heads over where the names, floors and scores are printed.
    const Col head = C(230, 200, 120);
    DrawText(cv, 16, 58, "Name", head, 1, true);
    DrawText(cv, 196 - TextWidth("Floor", 1, true), 58, "Floor", head, 1, true);
    DrawText(cv, 292 - TextWidth("Score", 1, true), 58, "Score", head, 1, true);
    Rect(cv, 12, 69, 296, 1, kMenuBody * 1.6f);
    return cv;
}

Canvas DifficultyFace(int skill)
{
    const int band[4] = {0, 1, 3, 5}, mood[4] = {1, 0, 0, 2};
    return PlayerFace(band[skill], 1, mood[skill], kMenuWindow);
}

}  // namespace

void MakePictures(std::array<std::optional<Image>, kGraphicsChunks>& pics)
{
    auto put = [&](int chunk, const Canvas& cv) { pics[chunk] = ToImage(cv, false); };
    put(3, Backdrop());
    put(4, KeyStrip());
    put(5, Cursor(false));
    put(6, Cursor(true));
    put(7, Marker(false));
    put(8, Marker(true));
    put(9, Title("CUSTOMIZE", 80, 160));
    put(10, Heading("MOVE", 128, 60, 64, 12));
    put(11, Heading("BUTTONS", 128, 60, 64, 12));
    put(12, Heading("MOUSE", 128, 48, 64, 12));
    put(13, Heading("JOYSTICK", 40, 88, 72, 12));
    put(14, Heading("KEYBOARD", 112, 120, 72, 12));
    put(15, Title("CONTROLS", 80, 160));
    put(16, Title("MAIN MENU", 84, 152));
    put(17, Heading("SOUND EFFECTS", 100, 0, 120, 16));
    put(18, Heading("DIGITIZED SOUND", 100, 65, 120, 16));
    put(19, Heading("MUSIC", 100, 130, 120, 16));
    put(20, Heading("HOW TOUGH ARE YOU?", 70, 68, 180, 20, C(255, 230, 140), C(230, 140, 40)));
    for (int s = 0; s < 4; s++)
        put(21 + s, DifficultyFace(s));
    put(25, DiskPic(0));
    put(26, DiskPic(1));
    put(27, Title("LOAD GAME", 60, 200));
    put(28, Title("SAVE GAME", 60, 200));
    put(29, ScoresTitle());
    put(30, Finished());
    put(31, TallyPlayer(0));
    put(72, TallyPlayer(1));
    put(32, TallyChar(':', 8));
    for (int d = 0; d < 10; d++)
        put(33 + d, TallyChar(uint8_t('0' + d), 16));
    put(43, TallyChar('%', 16));
    for (int l = 0; l < 26; l++)
        put(44 + l, TallyChar(uint8_t('A' + l), 16));
    put(70, TallyChar('!', 8));
    put(71, TallyChar('\'', 8));
    put(73, TallyChar('-', 16));
    Canvas scene = TitleScene();
    int tw = TitleWidth("HALVARD", 6);
    DrawTitle(scene, (320 - tw) / 2, 8, "HALVARD", kGold, kGoldDeep, 6);
    std::string sub = "The fortress awaits";
    DrawText(scene, (320 - TextWidth(sub)) / 2, 178, sub, C(240, 220, 180));
    Canvas top(320, 80), bottom(320, 120);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            (y < 80 ? top.at(x, y) : bottom.at(x, y - 80)) = scene.at(x, y);
    pics[74] = ToImage(top, false, true);
    pics[75] = ToImage(bottom, false, true);
    put(77, Rating());
    pics[78] = ToImage(Credits(), false, true);
    MakeHudPictures(pics);
    put(126, Paused());
    put(127, GetReady());
}

}  // namespace hlv::art
