/*
 * Connects libjpeg to memory in both directions. The source hands libjpeg slices of the caller's
 * buffer by pointing into it, at most kBlockSize bytes a fill, without copying. The destination
 * collects output in its own fixed block, appends each full block to the stream, and flushes the
 * part-filled last block when compression ends. A stream write failure is kept as a pending
 * exception and then ends the run through failFromCallback.
 */
#include "JpegBuffers.h"

#include "JpegGuard.h"
#include "core/Stream.h"

#include <jerror.h>

#include <algorithm>
#include <type_traits>

namespace dwindle::jpeg {
namespace {

// sourceOf and destinationOf cast libjpeg's src and dest pointers back to these structs; that
// holds only because pub is the first member of a standard-layout struct.
static_assert(std::is_standard_layout_v<MemorySource>);
static_assert(std::is_standard_layout_v<MemoryDestination>);

// A static array, so libjpeg may keep pointing into it after the fill returns.
const JOCTET kFakeEndOfImage[2] = {0xFF, JPEG_EOI};

MemorySource& sourceOf(j_decompress_ptr cinfo) noexcept
{
    return *reinterpret_cast<MemorySource*>(cinfo->src);
}

MemoryDestination& destinationOf(j_compress_ptr cinfo) noexcept
{
    return *reinterpret_cast<MemoryDestination*>(cinfo->dest);
}

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr cinfo)
{
    MemorySource& src = sourceOf(cinfo);
    // With no bytes handed out yet this is empty input, also for null data, whose size is forced
    // to 0. Later, the fake end-of-image lets cut-short data decode as far as it goes.
    if (src.offset >= src.size) {
        if (src.startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src.pub.next_input_byte = kFakeEndOfImage;
        src.pub.bytes_in_buffer = sizeof kFakeEndOfImage;
    } else {
        // For example, 10000 bytes come as fills of 4096, 4096 and 1808.
        const std::size_t n = std::min(kBlockSize, src.size - src.offset);
        src.pub.next_input_byte = src.data + src.offset;
        src.pub.bytes_in_buffer = n;
        src.offset += n;
    }
    src.startOfFile = false;
    return TRUE;
}

// Skips within the buffer; a skip past its end lands on the end of the data,
// where the next fill supplies the end-of-image marker.
void skipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    MemorySource& src = sourceOf(cinfo);
    const auto n = static_cast<std::size_t>(count);
    if (n <= src.pub.bytes_in_buffer) {
        src.pub.next_input_byte += n;
        src.pub.bytes_in_buffer -= n;
        return;
    }
    // For example, 100 bytes left in the buffer and a skip of 300 move offset 200 past the block's
    // end. A skip past the data clamps to size, and the refill then supplies the marker.
    const std::size_t beyond = n - src.pub.bytes_in_buffer;
    const std::size_t remaining = src.size - src.offset;
    src.offset = beyond >= remaining ? src.size : src.offset + beyond;
    src.pub.bytes_in_buffer = 0;
    fillInputBuffer(cinfo);
}

bool writeBlock(j_compress_ptr cinfo, std::size_t count) noexcept
{
    MemoryDestination& dest = destinationOf(cinfo);
    try {
        dest.stream->WriteBuffer(dest.block, count);
        return true;
    } catch (...) {
        // No exception may cross libjpeg's C frames, so it is stored and reported as false.
        keepPending(*reinterpret_cast<j_common_ptr>(cinfo), std::current_exception());
        return false;
    }
}

void initDestination(j_compress_ptr cinfo)
{
    MemoryDestination& dest = destinationOf(cinfo);
    dest.pub.next_output_byte = dest.block;
    dest.pub.free_in_buffer = kBlockSize;
}

// libjpeg calls this with the whole block full, whatever free_in_buffer says.
boolean emptyOutputBuffer(j_compress_ptr cinfo)
{
    if (!writeBlock(cinfo, kBlockSize))
        failFromCallback(*reinterpret_cast<j_common_ptr>(cinfo));
    initDestination(cinfo);
    return TRUE;
}

void termDestination(j_compress_ptr cinfo)
{
    // For example, with 1000 bytes written into the current block, free_in_buffer is 3096 and 1000
    // bytes are appended.
    const std::size_t used = kBlockSize - destinationOf(cinfo).pub.free_in_buffer;
    if (used != 0 && !writeBlock(cinfo, used))
        failFromCallback(*reinterpret_cast<j_common_ptr>(cinfo));
}

} // namespace

void attachMemorySource(MemorySource& source, jpeg_decompress_struct& cinfo, const std::uint8_t* data,
                        std::size_t size) noexcept
{
    source.pub.init_source = initSource;
    source.pub.fill_input_buffer = fillInputBuffer;
    source.pub.skip_input_data = skipInputData;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = termSource;
    source.pub.next_input_byte = nullptr;
    source.pub.bytes_in_buffer = 0;
    source.data = data;
    source.size = data ? size : 0;
    source.offset = 0;
    source.startOfFile = true;
    cinfo.src = &source.pub;
}

void attachMemoryDestination(MemoryDestination& destination, jpeg_compress_struct& cinfo,
                             TMemoryStream& stream) noexcept
{
    destination.pub.init_destination = initDestination;
    destination.pub.empty_output_buffer = emptyOutputBuffer;
    destination.pub.term_destination = termDestination;
    destination.stream = &stream;
    cinfo.dest = &destination.pub;
}

} // namespace dwindle::jpeg
