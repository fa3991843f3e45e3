// Comparison program for the engine benchmark: Mesa's software rasteriser through OSMesa draws
// the benchmark's textured box, turning, for a number of frames, and prints the seconds taken.
// Usage: vek_osmesa_cube WIDTH HEIGHT FRAMES (threads through LP_NUM_THREADS).
#include <GL/gl.h>
#include <GL/osmesa.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Each pixel is packed as 0xAARRGGBB, which lies in memory as B, G, R, A on a little-endian
// machine and so fits the GL_BGRA upload of bytes. The mask keeps each channel in 0 to 255 and the
// seed makes the two pictures differ: x = 1, y = 2, seed = 1 gives b = 63, g = (13 ^ 10) + 90 =
// 97, r = 46, packed as 0xFF2E613F.
std::vector<std::uint32_t> pattern(int w, int h, int seed) {
    std::vector<std::uint32_t> p(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t const b = std::uint32_t(x * 7 + y * 3 + seed * 50) & 0xFF;
            std::uint32_t const g = std::uint32_t((x * 13 ^ y * 5) + seed * 90) & 0xFF;
            std::uint32_t const r = std::uint32_t((x + y * 11) * (seed + 1)) & 0xFF;
            p[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                b | g << 8 | r << 16 | 0xFF000000u;
        }
    }
    return p;
}

// Corners must come counter-clockwise as seen from outside the box, since back faces are culled.
// The second corner takes t = 1, so the picture's rows follow one another along the bottom edge
// and its columns run upwards.
void face(float const (&c)[4][3]) {
    float const uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        glTexCoord2f(uv[i][0], uv[i][1]);
        glVertex3f(c[i][0], c[i][1], c[i][2]);
    }
    glEnd();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    int const w = std::atoi(argv[1]);
    int const h = std::atoi(argv[2]);
    int const frames = std::atoi(argv[3]);
    OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
    // OSMesa draws straight into this memory, one 32-bit value per pixel, so it has to outlive the
    // context.
    std::vector<std::uint32_t> buffer(std::size_t(w) * std::size_t(h));
    if (ctx == nullptr || !OSMesaMakeCurrent(ctx, buffer.data(), GL_UNSIGNED_BYTE, w, h)) {
        return 1;
    }
    std::vector<std::uint32_t> const a = pattern(w, h, 1);
    std::vector<std::uint32_t> const b = pattern(w, h, 2);
    GLuint tex[2];
    glGenTextures(2, tex);
    std::vector<std::uint32_t> const* pics[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, tex[i]);
        // The default minifying filter wants mipmaps; with only level 0 uploaded the texture would
        // be incomplete and would not be applied.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     pics[i]->data());
    }
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Half the view's height at the near plane. The unturned front face lies 4 away (2 - 6), where
    // the view reaches 4 * 0.375 = 1.5 up and 2 sideways, so the 4 x 3 face just fills it.
    double const top = 0.1 * 0.375;
    glFrustum(-top * 4.0 / 3.0, top * 4.0 / 3.0, -top, top, 0.1, 10.0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glClearColor(0, 0, 0, 1);
    // The box of the engine benchmark: 4 x 3 x 4 around (0, 0, -2), A in front, B on the right.
    float const front[4][3] = {{-2, -1.5f, 2}, {2, -1.5f, 2}, {2, 1.5f, 2}, {-2, 1.5f, 2}};
    float const right[4][3] = {{2, -1.5f, 2}, {2, -1.5f, -2}, {2, 1.5f, -2}, {2, 1.5f, 2}};
    float const backf[4][3] = {{2, -1.5f, -2}, {-2, -1.5f, -2}, {-2, 1.5f, -2}, {2, 1.5f, -2}};
    float const left[4][3] = {{-2, -1.5f, -2}, {-2, -1.5f, 2}, {-2, 1.5f, 2}, {-2, 1.5f, -2}};
    // The clock starts after the pictures are made and uploaded, so only the drawing is timed.
    auto const start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The rotation is multiplied in last and so reaches the vertices first: the box turns
        // about its own centre and is then moved away.
        glTranslatef(0, 0, -6);
        // The angle runs from 0 to -89.1 degrees over 100 frames and then starts again; frame 50
        // stands at -45.
        glRotatef(-90.0f * float(f % 100) / 100.0f, 0, 1, 0);
        glBindTexture(GL_TEXTURE_2D, tex[0]);
        face(front);
        face(backf);
        glBindTexture(GL_TEXTURE_2D, tex[1]);
        face(right);
        face(left);
        // Waits until the frame is really drawn; otherwise work still pending could fall outside
        // the measured time.
        glFinish();
    }
    double const seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f\n", seconds);
    OSMesaDestroyContext(ctx);
    return 0;
}
