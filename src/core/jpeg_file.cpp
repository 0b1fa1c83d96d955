#include "core/jpeg_file.h"

#include "core/picture_budget.h"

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
// Every scan of a file with several scans walks every block it covers, data or not, so the scan cap alone
// does not bound the work of a large picture. A real progressive file has about ten scans; the budget is
// 64 passes over every block of the largest picture with three full-size components (about 0.1 s).
constexpr long long kMaxScanBlocks = 64 * 3 * (kMaxPicturePixels / 64);
// The coefficients of the largest picture with four full-size components, twice over.
constexpr long kMaxDecoderMemory = static_cast<long>(2 * 4 * kMaxPicturePixels * 2);
constexpr int kRowsPerRead = 8;

// Everything one decode touches lives here, in the caller's frame, so that a long jump out of libjpeg
// skips no C++ object.
struct JpegJob
{
    jpeg_error_mgr errors = {};
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    jpeg_decompress_struct cinfo = {};
    jpeg_progress_mgr progress = {};
    // Blocks of one row of MCUs over every component: what one step of reading a scan costs at most.
    long long blocksPerStep = 0;
    bool countScanWork = false;
    long long scanBlocks = 0;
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

// libjpeg goes on after damaged data with made-up pixels; such a picture is refused, and at once, rather
// than decoded to the end for nothing.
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
        (*cinfo->err->format_message)(cinfo, job.message);
        std::longjmp(job.jump, 1);
    }
    default:
        break;
    }
}

void OnProgress(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor) {
        return;
    }
    JpegJob& job = JobOf(cinfo);
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
        std::snprintf(job.message, sizeof job.message, "JPEG file has more than %d scans", kMaxScans);
        std::longjmp(job.jump, 1);
    }
    // While the scans are read, each call comes before one more row of MCUs of the current scan.
    if (job.countScanWork) {
        job.scanBlocks += job.blocksPerStep;
        if (job.scanBlocks > kMaxScanBlocks) {
            std::snprintf(job.message, sizeof job.message, "JPEG scans need more work than any picture");
            std::longjmp(job.jump, 1);
        }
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

    if (static_cast<long long>(cinfo->image_width) * cinfo->image_height > kMaxPicturePixels) {
        std::snprintf(job.message, sizeof job.message, "JPEG picture is too large");
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    for (int c = 0; c < cinfo->num_components; ++c) {
        job.blocksPerStep +=
            static_cast<long long>(cinfo->comp_info[c].width_in_blocks) * cinfo->comp_info[c].v_samp_factor;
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
    // A file of several scans reads all of them here, before the first row comes out.
    job.countScanWork = true;
    jpeg_start_decompress(cinfo);
    job.countScanWork = false;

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
    return true;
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
