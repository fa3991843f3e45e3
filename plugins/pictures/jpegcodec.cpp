// JPEG decoding through libjpeg-turbo.
#include "plugins/pictures/jpegcodec.h"

#include "plugins/pictures/makepicture.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace vekpictures {

namespace {

// libjpeg reports errors through a callback that must not return: it jumps back into
// decodejpeg, which owns no object with a destructor between the jump and its target.
struct errorreport {
    jpeg_error_mgr base;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void fail(j_common_ptr info) {
    auto* report = reinterpret_cast<errorreport*>(info->err);
    (*info->err->format_message)(info, report->message);
    std::longjmp(report->back, 1);
}

// Warnings are not printed; data that ends early, at the end of the file or at a marker in
// the middle of the coded data, is an error, since the decoder would fill the rest of the
// picture with grey.
void warn(j_common_ptr info, int level) {
    int const code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) {
        fail(info);
    }
}

bool isrgbsource(J_COLOR_SPACE space) {
    return space != JCS_CMYK && space != JCS_YCCK;
}

// The decoder's own working memory (a progressive picture's coefficients, about six bytes a
// pixel): enough for pictures of some 40 million pixels.
constexpr long mostworkingmemory = 256l << 20;

// Huffman coding spends at least one bit on every block of every component (its DC code), so
// data of `size` bytes holds no more blocks of any component than 8 * size. A small file
// claiming a huge picture is damaged, and is refused before the picture's memory is asked for.
bool blocksfitin(jpeg_decompress_struct const& info, std::size_t size) {
    for (int i = 0; i < info.num_components; ++i) {
        jpeg_component_info const& component = info.comp_info[i];
        std::uint64_t const blocks =
            std::uint64_t(component.width_in_blocks) * component.height_in_blocks;
        if (blocks > 8 * std::uint64_t(size)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool decodejpeg(unsigned char const* data, std::size_t size, vekutil::image& target,
                std::string& problem) {
    target.cleanup();
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) {
        problem = "not a JPEG picture";
        return false;
    }
    jpeg_decompress_struct info;
    errorreport report;
    info.err = jpeg_std_error(&report.base);
    report.base.error_exit = fail;
    report.base.emit_message = warn;
    if (setjmp(report.back) != 0) {
        // Past its memory limit the decoder has no backing store; in a 32-bit process a request
        // beyond the address space fails as out of memory first.
        bool const toolarge = report.base.msg_code == JERR_NO_BACKING_STORE ||
                              report.base.msg_code == JERR_OUT_OF_MEMORY;
        jpeg_destroy_decompress(&info);
        target.cleanup();
        problem = toolarge ? std::string("the picture is too large to hold")
                           : std::string("damaged JPEG picture (") + report.message + ")";
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = mostworkingmemory;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (!isrgbsource(info.jpeg_color_space)) {
        jpeg_destroy_decompress(&info);
        problem = "CMYK JPEG pictures are not supported";
        return false;
    }
    // Arithmetic coding can make a picture of gigabytes from a few hundred bytes, lawfully, so
    // no size of file would limit what it asks for; pictures are Huffman-coded nearly always.
    if (info.arith_code) {
        jpeg_destroy_decompress(&info);
        problem = "arithmetic-coded JPEG pictures are not supported";
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (!blocksfitin(info, size)) {
        jpeg_destroy_decompress(&info);
        problem = "damaged JPEG picture (too little data for a picture of its size)";
        return false;
    }
    if (info.output_components != 3 ||
        !makepicture(target, 1, info.output_width, info.output_height)) {
        jpeg_destroy_decompress(&info);
        target.cleanup();
        problem = "the picture is too large to hold";
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = target.rowaddress(info.output_scanline);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace vekpictures
