// Decoding still pictures: a full-HD JPEG through the picture module's decoder (rows kept as
// they are decoded, then copied into the picture) beside libjpeg decoding straight into one
// buffer, and a full-HD PNG.
#include "plugins/pictures/jpegcodec.h"
#include "plugins/pictures/makepicture.h"
#include "plugins/pictures/pngcodec.h"
#include "vek/util/image.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr unsigned width = 1920;
constexpr unsigned height = 1080;

// A slope with its own direction for each channel k (0 to 2), plus a fine grain of 0 to 15 from
// the exclusive or. For x = 101, y = 20, k = 1 it is (202 + 40) / 4 + 1 = 61. Larger sums wrap in
// the cast: x = 1919, y = 0, k = 2 gives 1454, stored as 174.
unsigned char sample(unsigned x, unsigned y, unsigned k) {
    return static_cast<unsigned char>((x * (k + 1) + y * (3 - k)) / 4 + ((x ^ y) & 15));
}

std::vector<unsigned char> encodedjpeg() {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    // With a null pointer and size 0 libjpeg allocates the output itself and may replace it as it
    // grows, so both variables are read only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set before; they also reset the
    // quality, so that is set after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(width * 3);
    // jpeg_write_scanlines advances next_scanline, which ends the loop.
    while (info.next_scanline < height) {
        // Byte b belongs to pixel b / 3 and channel b % 3: byte 7 is channel 1 of pixel 2.
        for (unsigned b = 0; b < row.size(); ++b) {
            row[b] = sample(b / 3, info.next_scanline, b % 3);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<unsigned char> out(memory, memory + size);
    // jpeg_destroy_compress leaves the output buffer to the caller, so it is freed here once it
    // has been copied.
    std::free(memory);
    return out;
}

// Fills the picture with the same sample values as the JPEG, so both formats start from equal
// content.
std::vector<unsigned char> encodedpng() {
    vekutil::image picture;
    vekpictures::makepicture(picture, 1, width, height);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned b = 0; b < width * 3; ++b) {
            picture.rowaddress(y)[b] = sample(b / 3, y, b % 3);
        }
    }
    std::vector<unsigned char> out;
    std::string problem;
    vekpictures::encodepng(picture, out, problem);
    return out;
}

void BM_decodejpeg_module(benchmark::State& state) {
    std::vector<unsigned char> const file = encodedjpeg();
    for (auto _ : state) {
        // A new picture for each pass, so making its buffer is part of the time, as in the libjpeg
        // benchmark.
        vekutil::image picture;
        std::string problem;
        benchmark::DoNotOptimize(
            vekpictures::decodejpeg(file.data(), file.size(), picture, problem));
    }
    // An item is a pixel, 2,073,600 in each pass, so the reported rate is pixels per second.
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_decodejpeg_module)->Unit(benchmark::kMillisecond);

// libjpeg's rows written straight into the picture's buffer, made before decoding.
void BM_decodejpeg_libjpeg_intobuffer(benchmark::State& state) {
    std::vector<unsigned char> const file = encodedjpeg();
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        // The standard handler ends the program on a fatal error, which is why the calls below
        // carry no checks.
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&info, TRUE);
        // jpeg_read_header picks a default output colour space, so the choice of RGB must come
        // after it and before decompression starts.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        vekutil::image picture;
        // The output size is settled by jpeg_start_decompress, so the picture can only be made
        // now.
        vekpictures::makepicture(picture, 1, info.output_width, info.output_height);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = picture.rowaddress(info.output_scanline);
            jpeg_read_scanlines(&info, &row, 1);
        }
        // Finishing is allowed only once all rows have been read, which the loop above ensures.
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(picture.buffer);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_decodejpeg_libjpeg_intobuffer)->Unit(benchmark::kMillisecond);

void BM_decodepng_module(benchmark::State& state) {
    // Encoded once before the loop, so only decoding is timed.
    std::vector<unsigned char> const file = encodedpng();
    for (auto _ : state) {
        vekutil::image picture;
        std::string problem;
        benchmark::DoNotOptimize(
            vekpictures::decodepng(file.data(), file.size(), picture, problem));
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_decodepng_module)->Unit(benchmark::kMillisecond);

} // namespace
