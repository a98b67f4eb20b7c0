#pragma once
// The one bridge between libjpeg's error handling and the program's
// exceptions. libjpeg reports a fatal error by calling error_exit, which must
// not return; ours records the message code and jumps back to runGuarded, the
// only place that sets a jump point. The caller then raises the failure from
// ordinary C++ code, so no exception ever unwinds through libjpeg's frames.

#include <cstddef>
#include <cstdio> // jpeglib.h needs size_t and FILE declared first
#include <jpeglib.h>

#include <csetjmp>
#include <exception>
#include <type_traits>

namespace dwindle::jpeg {

struct ErrorManager {
    jpeg_error_mgr pub{};
    std::jmp_buf jump{};
    int code = 0;               // libjpeg's message code of the fatal error
    std::exception_ptr pending; // a failure of our own callbacks (memory, stream)
    jpeg_progress_mgr progress{};
    int maxScans = 0;          // the scan limit of attachScanLimit
    bool tooManyScans = false; // the decode met a scan beyond it
    bool calledOff = false;    // the thread's work was called off (Cancellation.h)
    bool madeUpPixels = false; // a warning said that pixels were made up (madeUpPixels())
};

// Fills the error manager and links it to the codec struct. Warnings and trace
// messages show nothing and stop nothing: damaged entropy data decodes as
// libjpeg fills it. A warning that means pixels were made up is noted in
// err.madeUpPixels.
void attachErrorManager(ErrorManager& err, jpeg_common_struct& common) noexcept;

// Whether libjpeg's warning of this message code means that the decode had to
// make up pixels, filling what it could not read with grey or with the
// neighbouring blocks: the data ended early (the source then supplies an end
// of image), the entropy-coded data hit a marker before its last block, a
// Huffman or arithmetic code that does not exist, a lost resynchronisation
// (a restart marker missing or out of order), or a progression that refines
// coefficients it never received. In a picture of one scan with Huffman
// tables the early end alone does not count: an end that cost pixels is also
// met by the entropy decoder, so there only the end-of-image marker was
// missing. The warnings that lose nothing do not count either:
// extraneous bytes before a marker (some encoders pad with them; the scan
// they follow was complete), an unknown JFIF revision or Adobe transform,
// SOS parameters that a sequential picture ignores, and a bad ICC segment
// (the re-encoding drops the profile anyway).
bool madeUpPixels(int warningCode) noexcept;

// Watches a decompressor's scans through libjpeg's progress monitor, which
// libjpeg calls while it takes in the data of a multi-scan picture and for
// every row it delivers: at the first scan beyond maxScans the decode fails
// (throwFailure raises the scan limit's failure). The monitor also ends work
// that has been called off (Cancellation.h: throwFailure raises EAbort).
// Call after the struct is created.
void attachScanLimit(ErrorManager& err, jpeg_decompress_struct& cinfo, int maxScans) noexcept;
// The same monitor for a compressor, for the work called off alone.
void attachMonitor(ErrorManager& err, jpeg_compress_struct& cinfo) noexcept;

// Our own libjpeg callbacks (source and destination managers) catch the
// failures of their C++ work, keep them with keepPending, and then leave with
// failFromCallback from a frame that holds no C++ object. runGuarded's caller
// raises the kept failure unchanged.
void keepPending(jpeg_common_struct& common, std::exception_ptr failure) noexcept;
[[noreturn]] void failFromCallback(jpeg_common_struct& common) noexcept;

// Runs step(context) with a jump point set. The step must call libjpeg (and
// plain code) only: nothing with a destructor may live in its frames, since a
// fatal error leaves them by longjmp. Returns true when the step completed.
bool runGuarded(ErrorManager& err, void (*step)(void*), void* context) noexcept;

// Raises the failure that runGuarded caught: the pending callback failure,
// the scan limit's EJPEG, EOutOfMemory for libjpeg's out-of-memory
// error, EAbort for work called off, otherwise EJPEG(code).
[[noreturn]] void throwFailure(const ErrorManager& err);

// Runs a step given as a lambda under the guard and raises its failure.
// The lambda's body follows runGuarded's rule.
template <class Step>
void guarded(ErrorManager& err, Step&& step)
{
    using S = std::remove_reference_t<Step>;
    if (!runGuarded(
            err, [](void* p) { (*static_cast<S*>(p))(); }, &step))
        throwFailure(err);
}

} // namespace dwindle::jpeg
