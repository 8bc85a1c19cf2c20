/*
 * Works out the sign-on picture that the window tests compare their screenshots with. The meters
 * and lights are painted as palette indices at 320 x 200, and only afterwards is each index looked
 * up in gamepal and enlarged to scale x scale pixels.
 */
#include "window/signon_screen.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "br_signon.h"
#include "ks_vl.h"

Image ExpectedSignon(bool joystick, int scale)
{
    std::vector<uint8_t> index(SignonPicture(), SignonPicture() + 320 * 200);
    auto bar = [&](int x, int y, int w, int h, uint8_t color) {
        for (int j = y; j < y + h; j++)
            for (int i = x; i < x + w; i++)
                index[j * 320 + i] = color;
    };
    // Each meter is ten bars, built upwards: y runs from 163 to 91 and the colour from 79 to 70.
    for (int x : {49, 89, 129})
        for (int i = 0; i < 10; i++)
            bar(x, 163 - 8 * i, 6, 5, static_cast<uint8_t>(79 - i));
    bar(164, 82, 12, 2, 14);
    if (joystick)
        bar(164, 105, 12, 2, 14);
    bar(164, 151, 12, 2, 14);

    Image img;
    img.width = 320 * scale;
    img.height = 200 * scale;
    img.rgb.resize(static_cast<size_t>(img.width) * img.height * 3);
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            const SDL_Color& c = gamepal[index[(y / scale) * 320 + x / scale]];
            uint8_t* p = &img.rgb[(static_cast<size_t>(y) * img.width + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    return img;
}

bool JoystickPresent()
{
    // SDL_Quit ends all of SDL, so call this only while nothing else here uses it.
    SDL_Init(SDL_INIT_JOYSTICK);
    const bool joystick = SDL_NumJoysticks() > 0;
    SDL_Quit();
    return joystick;
}
