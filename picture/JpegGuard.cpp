#include "JpegGuard.h"

#include "Cancellation.h"
#include "core/Exceptions.h"

#include <jerror.h>

#include <climits>
#include <string>

namespace dwindle::jpeg {
namespace {

ErrorManager& managerOf(j_common_ptr cinfo) noexcept
{
    return *static_cast<ErrorManager*>(cinfo->client_data);
}

void errorExit(j_common_ptr cinfo)
{
    ErrorManager& err = managerOf(cinfo);
    err.code = cinfo->err->msg_code;
    std::longjmp(err.jump, 1);
}

// Whether the picture is coded in a single scan with Huffman tables: then an
// early end of the data that cost pixels is also met by the entropy decoder,
// which warns that its data segment ended before its last block, and the end
// warning alone means that nothing but the end-of-image marker was missing
// (the decoder reads a few bytes ahead of what it needs). A picture of
// several scans takes in all of its data before its first row, and an end
// between two scans leaves the later scans out without another warning; the
// arithmetic decoder does not warn of its data's end either. There the end
// warning counts.
bool singleHuffmanScan(j_common_ptr cinfo) noexcept
{
    if (!cinfo->is_decompressor)
        return false;
    const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    return !d->progressive_mode && !d->arith_code && d->comps_in_scan > 0 && d->comps_in_scan == d->num_components;
}

// Level -1 is a warning, 0 and above trace messages.
void emitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF && singleHuffmanScan(cinfo))
        return;
    if (madeUpPixels(code))
        managerOf(cinfo).madeUpPixels = true;
}
void outputMessage(j_common_ptr) {}

// libjpeg calls its progress monitor before each step of taking in data and
// for every row it delivers or takes: work that has been called off
// (Cancellation.h) ends there, and a decode's scan beyond the limit is
// refused (libjpeg counts the scans as it reads their headers) before any of
// its data is decoded. Either leaves by the error manager's jump, as a fatal
// error does.
void monitor(j_common_ptr cinfo)
{
    ErrorManager& err = managerOf(cinfo);
    if (workCalledOff()) {
        err.calledOff = true;
        cinfo->err->error_exit(cinfo);
    }
    if (!cinfo->is_decompressor || reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= err.maxScans)
        return;
    err.tooManyScans = true;
    cinfo->err->error_exit(cinfo);
}

} // namespace

bool madeUpPixels(int warningCode) noexcept
{
    switch (warningCode) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    default:
        return false;
    }
}

void attachErrorManager(ErrorManager& err, jpeg_common_struct& common) noexcept
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = emitMessage;
    err.pub.output_message = outputMessage;
    err.code = 0;
    err.pending = nullptr;
    err.tooManyScans = false;
    err.calledOff = false;
    err.madeUpPixels = false;
    common.err = &err.pub;
    common.client_data = &err;
}

void attachScanLimit(ErrorManager& err, jpeg_decompress_struct& cinfo, int maxScans) noexcept
{
    err.maxScans = maxScans;
    err.progress = jpeg_progress_mgr{};
    err.progress.progress_monitor = monitor;
    cinfo.progress = &err.progress;
}

void attachMonitor(ErrorManager& err, jpeg_compress_struct& cinfo) noexcept
{
    err.maxScans = INT_MAX;
    err.progress = jpeg_progress_mgr{};
    err.progress.progress_monitor = monitor;
    cinfo.progress = &err.progress;
}

void keepPending(jpeg_common_struct& common, std::exception_ptr failure) noexcept
{
    managerOf(&common).pending = std::move(failure);
}

void failFromCallback(jpeg_common_struct& common) noexcept
{
    common.err->msg_code = JERR_OUT_OF_MEMORY;
    common.err->error_exit(&common);
    std::terminate(); // error_exit does not return
}

bool runGuarded(ErrorManager& err, void (*step)(void*), void* context) noexcept
{
    if (setjmp(err.jump) != 0)
        return false;
    step(context);
    return true;
}

void throwFailure(const ErrorManager& err)
{
    if (err.pending)
        std::rethrow_exception(err.pending);
    if (err.calledOff)
        throw EAbort("The picture's work was called off");
    if (err.tooManyScans)
        throw EJPEG("JPEG error: the picture has more than " + std::to_string(err.maxScans) + " scans");
    if (err.code == JERR_OUT_OF_MEMORY)
        throw EOutOfMemory("Out of memory");
    throw EJPEG(err.code);
}

} // namespace dwindle::jpeg
