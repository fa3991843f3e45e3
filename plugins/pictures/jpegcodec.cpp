// JPEG decoding through libjpeg-turbo.
#include "plugins/pictures/jpegcodec.h"

#include <csetjmp>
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

// Warnings are not printed; data that ends early is an error, since the decoder would fill
// the rest of the picture with grey.
void warn(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
        fail(info);
    }
}

bool isrgbsource(J_COLOR_SPACE space) {
    return space != JCS_CMYK && space != JCS_YCCK;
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
        jpeg_destroy_decompress(&info);
        target.cleanup();
        problem = std::string("damaged JPEG picture (") + report.message + ")";
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (!isrgbsource(info.jpeg_color_space)) {
        jpeg_destroy_decompress(&info);
        problem = "CMYK JPEG pictures are not supported";
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    target.type = 1;
    target.roworder = 2;
    target.rowalign = 1;
    target.width = target.bufwidth = info.output_width;
    target.height = target.bufheight = info.output_height;
    if (info.output_components != 3 || !target.createbuffer()) {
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
