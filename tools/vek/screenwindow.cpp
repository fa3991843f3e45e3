// The desktop window of the panel command, through SDL.
#include "tools/vek/screenwindow.h"

#include <SDL.h>

#include <cstring>

#include "tools/vek/panelhost.h"
#include "vek/gui/desktop.h"
#include "vek/gui/dialog.h"
#include "vek/util/image.h"

namespace vektool {

namespace {

// The window system's virtual-key code of an SDL key, 0 for keys it has none for.
unsigned int virtualkey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return unsigned('A' + (key - SDLK_a));
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return unsigned('0' + (key - SDLK_0));
    }
    switch (key) {
    case SDLK_BACKSPACE:
        return 0x08;
    case SDLK_TAB:
        return 0x09;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 0x0D;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return 0x10;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return 0x11;
    case SDLK_LALT:
    case SDLK_RALT:
        return 0x12;
    case SDLK_ESCAPE:
        return 0x1B;
    case SDLK_SPACE:
        return 0x20;
    case SDLK_PAGEUP:
        return 0x21;
    case SDLK_PAGEDOWN:
        return 0x22;
    case SDLK_END:
        return 0x23;
    case SDLK_HOME:
        return 0x24;
    case SDLK_LEFT:
        return 0x25;
    case SDLK_UP:
        return 0x26;
    case SDLK_RIGHT:
        return 0x27;
    case SDLK_DOWN:
        return 0x28;
    case SDLK_DELETE:
        return 0x2E;
    case SDLK_MINUS:
        return 0xBD;
    case SDLK_PERIOD:
        return 0xBE;
    default:
        return 0;
    }
}

int buttonof(Uint8 button) {
    return button == SDL_BUTTON_RIGHT ? 1 : button == SDL_BUTTON_MIDDLE ? 2 : 0;
}

// Everything SDL made, given back in the right order.
struct screen {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;

    ~screen() {
        if (texture != nullptr) {
            SDL_DestroyTexture(texture);
        }
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        SDL_Quit();
    }

    bool fit(int w, int h) {
        if (texture != nullptr && w == width && h == height) {
            return true;
        }
        if (texture != nullptr) {
            SDL_DestroyTexture(texture);
        }
        width = w;
        height = h;
        SDL_SetWindowSize(window, w, h);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    w, h);
        return texture != nullptr;
    }

    void show(vekutil::image const& picture) {
        if (picture.buffer == nullptr || !fit(int(picture.width), int(picture.height))) {
            return;
        }
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
            return;
        }
        for (std::uint32_t y = 0; y < picture.height; ++y) {
            std::memcpy(static_cast<unsigned char*>(pixels) + std::ptrdiff_t(pitch) * y,
                        picture.rowaddress(y), std::size_t(picture.width) * 4);
        }
        SDL_UnlockTexture(texture);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }
};

// Passes one SDL event on; false when the user closed the desktop window.
bool forward(SDL_Event const& e, long left, long top) {
    switch (e.type) {
    case SDL_QUIT:
        return false;
    case SDL_MOUSEMOTION:
        vekgui::input_mousemove(left + e.motion.x, top + e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
        vekgui::input_mousedown(buttonof(e.button.button), left + e.button.x, top + e.button.y);
        break;
    case SDL_MOUSEBUTTONUP:
        vekgui::input_mouseup(buttonof(e.button.button), left + e.button.x, top + e.button.y);
        break;
    case SDL_KEYDOWN:
        if (unsigned int const key = virtualkey(e.key.keysym.sym)) {
            vekgui::input_keydown(key);
        }
        break;
    case SDL_KEYUP:
        if (unsigned int const key = virtualkey(e.key.keysym.sym)) {
            vekgui::input_keyup(key);
        }
        break;
    default:
        break;
    }
    return true;
}

} // namespace

bool showonscreen(panelhost& panel, std::string const& title, std::string& problem) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        problem = std::string("no desktop to show the panel on: ") + SDL_GetError();
        return false;
    }
    screen s;
    unsigned long const handle = panel.window().gethandle();
    long left = 0, top = 0, right = 0, bottom = 0;
    vekgui::windowbounds(handle, left, top, right, bottom);
    s.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                int(right - left), int(bottom - top), 0);
    if (s.window != nullptr) {
        s.renderer = SDL_CreateRenderer(s.window, -1, 0);
    }
    if (s.renderer == nullptr) {
        problem = std::string("cannot open a desktop window: ") + SDL_GetError();
        return false;
    }
    bool running = true;
    while (running) {
        SDL_Event e;
        while (running && SDL_PollEvent(&e)) {
            vekgui::windowbounds(handle, left, top, right, bottom);
            running = forward(e, left, top);
        }
        running = panel.pump() && running;
        if (vekutil::image const* picture = vekgui::windowpicture(handle)) {
            s.show(*picture);
        }
        SDL_Delay(15);
    }
    return true;
}

} // namespace vektool
