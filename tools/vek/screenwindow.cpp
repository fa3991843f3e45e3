// The desktop window of the panel command, through SDL.
#include "tools/vek/screenwindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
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

// Everything SDL made, given back in the right order. The canvas shows the dialog and, while
// one runs, the modal dialog in front of it, each at its place on the window system's screen.
struct screen {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    unsigned long dialog = 0;
    long left = 0;
    long top = 0;
    bool closed = false;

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

    void present() {
        unsigned long shown[2] = {dialog, vekgui::activewindow()};
        int const count = shown[1] != 0 && shown[1] != dialog ? 2 : 1;
        long l = 0, t = 0, r = 0, b = 0;
        if (!vekgui::windowbounds(dialog, l, t, r, b)) {
            return;
        }
        for (int i = 1; i < count; ++i) {
            long wl = 0, wt = 0, wr = 0, wb = 0;
            // A dialog opened from the panel (the colour chooser) is brought over the panel,
            // so the desktop window need not span the window system's whole screen.
            if (vekgui::windowbounds(shown[i], wl, wt, wr, wb) && (wl != l || wt != t)) {
                vekgui::movewindowto(shown[i], l, t);
            }
            if (vekgui::windowbounds(shown[i], wl, wt, wr, wb)) {
                l = std::min(l, wl);
                t = std::min(t, wt);
                r = std::max(r, wr);
                b = std::max(b, wb);
            }
        }
        left = l;
        top = t;
        if (r <= l || b <= t || !fit(int(r - l), int(b - t))) {
            return;
        }
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
            return;
        }
        auto* canvas = static_cast<unsigned char*>(pixels);
        for (int y = 0; y < height; ++y) {
            std::memset(canvas + std::ptrdiff_t(pitch) * y, 0, std::size_t(width) * 4);
        }
        for (int i = 0; i < count; ++i) {
            blit(shown[i], canvas, pitch);
        }
        SDL_UnlockTexture(texture);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }

    void blit(unsigned long shownwindow, unsigned char* canvas, int pitch) const {
        vekutil::image const* picture = vekgui::windowpicture(shownwindow);
        long wl = 0, wt = 0, wr = 0, wb = 0;
        if (picture == nullptr || picture->buffer == nullptr ||
            !vekgui::windowbounds(shownwindow, wl, wt, wr, wb)) {
            return;
        }
        long const x0 = wl - left;
        long const y0 = wt - top;
        long const w = std::min(long(picture->width), long(width) - x0);
        for (std::uint32_t y = 0; y < picture->height && y0 + long(y) < height; ++y) {
            if (w > 0 && x0 >= 0 && y0 >= 0) {
                std::memcpy(canvas + std::ptrdiff_t(pitch) * (y0 + long(y)) + x0 * 4,
                            picture->rowaddress(y), std::size_t(w) * 4);
            }
        }
    }
};

// The screen being shown, for the idle handler of modal loops.
screen* current = nullptr;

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

// Feeds what the user did and shows the windows; false once the desktop window was closed.
bool feed(screen& s, int waitms) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, waitms) != 0) {
        do {
            s.closed = !forward(e, s.left, s.top) || s.closed;
        } while (SDL_PollEvent(&e));
    }
    s.present();
    return !s.closed;
}

// The turn of the desktop while a modal dialog waits for input.
bool idle() {
    return current != nullptr && feed(*current, 15);
}

// Whether the window library's video driver shows windows to a person. Without a display it
// falls back to drivers that draw nowhere ("offscreen", "dummy"), where a window would wait
// for a close that never comes; a driver named in SDL_VIDEODRIVER is taken as meant.
bool ondesktop() {
    char const* const driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) {
        return false;
    }
    if (SDL_getenv("SDL_VIDEODRIVER") != nullptr) {
        return true;
    }
    return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
           std::strcmp(driver, "evdev") != 0;
}

} // namespace

bool showonscreen(panelhost& panel, std::string const& title, std::string& problem) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        problem = std::string("no desktop to show the panel on: ") + SDL_GetError();
        return false;
    }
    if (!ondesktop()) {
        problem = std::string("no display to show the panel on (the window library found only "
                              "its \"") +
                  SDL_GetCurrentVideoDriver() +
                  "\" driver; is DISPLAY or WAYLAND_DISPLAY set?); write its picture with "
                  "--png FILE";
        SDL_Quit();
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
    s.dialog = handle;
    current = &s;
    vekgui::setidlehandler(&idle);
    s.present();
    while (panel.pump() && feed(s, 15)) {
    }
    vekgui::setidlehandler(nullptr);
    current = nullptr;
    return true;
}

} // namespace vektool
