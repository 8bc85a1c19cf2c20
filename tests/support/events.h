// Input events as SDL delivers them, for tests that push or schedule them.
#pragma once
#include <SDL.h>

#include <cstdint>

// A key going down or up; `sym` is the key's scan code (the game's codes are SDL's symbols).
inline SDL_Event KeyEvent(int32_t sym, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = static_cast<SDLKey>(sym);
    return e;
}
