#include "core/jpeg_file.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace core {

namespace {

// Progressive files can carry any number of scans; thousands of them are a known way to make a decoder
// spin, and no picture needs more than a few dozen.
constexpr int kMaxScans = 1000;
constexpr long kMaxDecoderMemory = 512L * 1024 * 1024;
constexpr int kRowsPerRead = 8;

// Everything one decode touches lives here, in the caller's frame, so that a long jump out of libjpeg
// skips no C++ object.
struct JpegJob
{
    jpeg_error_mgr errors = {};
    std::jmp_buf jump;
    bool damaged = false;
    char message[JMSG_LENGTH_MAX] = {};
    jpeg_decompress_struct cinfo = {};
    jpeg_progress_mgr progress = {};
    std::optional<Bitmap24> bitmap;
    std::vector<std::uint8_t> cmykRows;
};

JpegJob& JobOf(j_common_ptr cinfo)
{
    return *static_cast<JpegJob*>(cinfo->client_data);
}

[[noreturn]] void OnError(j_common_ptr cinfo)
{
    JpegJob& job = JobOf(cinfo);
    (*cinfo->err->format_message)(cinfo, job.message);
    std::longjmp(job.jump, 1);
}

// libjpeg goes on after damaged data with made-up pixels; such a picture is refused rather than shown.
void OnMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0) {
        return;
    }
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_HUFF_BAD_CODE: {
        JpegJob& job = JobOf(cinfo);
        if (!job.damaged) {
            job.damaged = true;
            (*cinfo->err->format_message)(cinfo, job.message);
        }
        break;
    }
    default:
        break;
    }
}

void OnProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
        JpegJob& job = JobOf(cinfo);
        std::snprintf(job.message, sizeof job.message, "JPEG file has more than %d scans", kMaxScans);
        std::longjmp(job.jump, 1);
    }
}

// Adobe writes CMYK inverted; other writers store plain ink amounts.
void CmykToBgr(const std::uint8_t* cmyk, std::uint8_t* bgr, std::size_t pixels, bool inverted)
{
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = cmyk + 4 * i;
        auto value = [&](int c) { return inverted ? unsigned{p[c]} : 255u - p[c]; };
        const unsigned k = value(3);
        bgr[3 * i] = static_cast<std::uint8_t>((value(2) * k + 127) / 255);
        bgr[3 * i + 1] = static_cast<std::uint8_t>((value(1) * k + 127) / 255);
        bgr[3 * i + 2] = static_cast<std::uint8_t>((value(0) * k + 127) / 255);
    }
}

// The one function that sets the jump point: every libjpeg call of a decode happens below it.
bool RunDecode(JpegJob& job, Bytes data, JpegPerformance performance)
{
    j_decompress_ptr cinfo = &job.cinfo;
    cinfo->err = jpeg_std_error(&job.errors);
    cinfo->client_data = &job;
    job.errors.error_exit = OnError;
    job.errors.emit_message = OnMessage;
    if (setjmp(job.jump) != 0) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    jpeg_create_decompress(cinfo);
    cinfo->mem->max_memory_to_use = kMaxDecoderMemory;
    job.progress.progress_monitor = OnProgress;
    cinfo->progress = &job.progress;
    jpeg_mem_src(cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(cinfo, TRUE);

    if (static_cast<long long>(cinfo->image_width) * cinfo->image_height > Bitmap24::kMaxPixels) {
        std::snprintf(job.message, sizeof job.message, "JPEG picture is too large");
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    if (performance == JpegPerformance::BestSpeed) {
        cinfo->dct_method = JDCT_IFAST;
        cinfo->do_fancy_upsampling = FALSE;
        cinfo->do_block_smoothing = FALSE;
    } else {
        cinfo->dct_method = JDCT_ISLOW;
        cinfo->do_fancy_upsampling = TRUE;
        cinfo->do_block_smoothing = TRUE;
    }
    jpeg_start_decompress(cinfo);

    const auto width = static_cast<int>(cinfo->output_width);
    const auto height = static_cast<int>(cinfo->output_height);
    try {
        job.bitmap = Bitmap24::Create(width, height);
        if (cmyk) {
            job.cmykRows.resize(static_cast<std::size_t>(width) * 4 * kRowsPerRead);
        }
    } catch (const std::bad_alloc&) {
        job.bitmap.reset();
    }
    if (!job.bitmap) {
        std::snprintf(job.message, sizeof job.message, "JPEG picture cannot be held in memory");
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        const int first = static_cast<int>(cinfo->output_scanline);
        const int count = std::min(kRowsPerRead, height - first);
        JSAMPROW rows[kRowsPerRead];
        for (int i = 0; i < count; ++i) {
            rows[i] = cmyk ? job.cmykRows.data() + static_cast<std::size_t>(i) * width * 4 : job.bitmap->Row(first + i);
        }
        const auto read = static_cast<int>(jpeg_read_scanlines(cinfo, rows, static_cast<JDIMENSION>(count)));
        if (read <= 0) {
            std::snprintf(job.message, sizeof job.message, "JPEG decoder stopped early");
            jpeg_destroy_decompress(cinfo);
            return false;
        }
        if (cmyk) {
            for (int i = 0; i < read; ++i) {
                CmykToBgr(rows[i], job.bitmap->Row(first + i), static_cast<std::size_t>(width),
                          cinfo->saw_Adobe_marker != 0);
            }
        }
    }
    jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    return !job.damaged;
}

} // namespace

std::optional<Bitmap24> DecodeJpeg(Bytes data, JpegPerformance performance, std::string* why)
{
    JpegJob job;
    if (!RunDecode(job, data, performance)) {
        if (why != nullptr) {
            *why = job.message;
        }
        return std::nullopt;
    }
    return std::move(job.bitmap);
}

} // namespace core
