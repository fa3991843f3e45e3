// The contact sheet of a render.
#include "tools/vek/contactsheet.h"

#include <algorithm>
#include <vector>

namespace vektool {

// Gathers small pictures of evenly spread frames into one BGRA sheet. The constructor chooses the
// frame numbers, lays out the grid and fills the background; wants tells whether a frame was
// chosen, and add draws it into its cell. With a zero size or no buffer the sheet stays empty and
// add does nothing, though wants may still return true.
struct contactsheet::record {
    std::vector<unsigned long> chosen;
    std::uint32_t thumbwidth = 0;
    std::uint32_t thumbheight = 0;
    unsigned long columns = 0;
    vekutil::image sheet;
};

contactsheet::contactsheet(unsigned long frames, std::uint32_t width, std::uint32_t height)
    : m(new record) {
    unsigned long const count = std::min(frames, maxcount);
    for (unsigned long k = 0; k < count; ++k) {
        // A single frame would make the divisor zero, hence the 1.
        unsigned long const spread = count > 1 ? count - 1 : 1;
        // Rounds to the nearest frame and takes in both the first and the last: 100 frames with a
        // count of 4 would give 0, 33, 66 and 99.
        m->chosen.push_back((2 * k * (frames - 1) + spread) / (2 * spread));
    }
    if (count == 0 || width == 0 || height == 0) {
        return;
    }
    m->thumbwidth = std::min(width, maxthumbwidth);
    // Multiplied in 64 bits, as the product can pass 32; the minimum of 1 keeps a very wide, low
    // picture from losing its height.
    m->thumbheight = std::max<std::uint32_t>(
        1, std::uint32_t((std::uint64_t(height) * m->thumbwidth + width / 2) / width));
    m->columns = std::min(count, maxcolumns);
    unsigned long const rows = (count + m->columns - 1) / m->columns;
    vekutil::image& sheet = m->sheet;
    sheet.type = 18;
    sheet.roworder = 2;
    sheet.rowalign = 4;
    sheet.width = sheet.bufwidth = std::uint32_t(m->columns * (m->thumbwidth + gap) + gap);
    sheet.height = sheet.bufheight = std::uint32_t(rows * (m->thumbheight + gap) + gap);
    if (!sheet.createbuffer()) {
        sheet.cleanup();
        return;
    }
    // Opaque dark grey remains in the gaps and in cells that are not drawn.
    for (std::uint32_t i = 0; i + 3 < sheet.bufbytes; i += 4) {
        sheet.buffer[i] = sheet.buffer[i + 1] = sheet.buffer[i + 2] = 40;
        sheet.buffer[i + 3] = 255;
    }
}

contactsheet::~contactsheet() {
    delete m;
}

bool contactsheet::wants(unsigned long frame) const {
    return std::find(m->chosen.begin(), m->chosen.end(), frame) != m->chosen.end();
}

void contactsheet::add(unsigned long frame, vekutil::image const& picture) {
    auto const slot = std::find(m->chosen.begin(), m->chosen.end(), frame);
    if (slot == m->chosen.end() || m->sheet.buffer == nullptr) {
        return;
    }
    // The position in chosen gives the cell, row by row: with 4 columns, k = 5 is column 1 of row
    // 1, counted from 0.
    unsigned long const k = static_cast<unsigned long>(slot - m->chosen.begin());
    // A view of the slot inside the sheet's buffer, so that the conversion draws in place.
    vekutil::image view;
    view.copyref(m->sheet);
    view.xoffset = std::uint32_t(gap + (k % m->columns) * (m->thumbwidth + gap));
    view.yoffset = std::uint32_t(gap + (k / m->columns) * (m->thumbheight + gap));
    view.width = m->thumbwidth;
    view.height = m->thumbheight;
    picture.copyconvert(view);
}

vekutil::image const& contactsheet::picture() const {
    return m->sheet;
}

} // namespace vektool
