/*
 * Hands out large bitmaps whose pixels live in their own anonymous mappings, and recycles those
 * mappings through one process-wide pool. allocateBitmap first asks the pool for a free buffer of
 * exactly the needed byte size, maps a new one otherwise, and wraps it in a QImage whose cleanup
 * callback gives the buffer back when Qt frees the last image sharing it. The pool is a
 * mutex-guarded deque, oldest first, trimmed on each return to the count and byte limits.
 */
#include "PixelBuffers.h"

#include <sys/mman.h>

#include <cstdint>
#include <deque>
#include <iterator>
#include <limits>
#include <mutex>
#include <new>

namespace dwindle {
namespace {

// One mapped buffer; travels as the cleanup argument of the image on it.
struct Buffer {
    void* data;
    std::size_t size;
};

class Pool {
public:
    ~Pool() { clear(); }

    // A free buffer of exactly size bytes, or null.
    Buffer* take(std::size_t size) noexcept
    {
        std::lock_guard lock(mutex_);
        // Searched from the back, so the most recently returned buffer of that size is the one
        // reused.
        for (auto it = free_.rbegin(); it != free_.rend(); ++it) {
            if ((*it)->size == size) {
                Buffer* b = *it;
                // next(it).base() is the forward iterator to the same element that it points at.
                free_.erase(std::next(it).base());
                bytes_ -= size;
                return b;
            }
        }
        return nullptr;
    }

    // Keeps the buffer, newest last, and unmaps the oldest over the limits.
    void give(Buffer* b) noexcept
    {
        std::lock_guard lock(mutex_);
        try {
            free_.push_back(b);
        } catch (...) {
            unmap(b);
            return;
        }
        bytes_ += b->size;
        while (!free_.empty() && (free_.size() > kPooledMaximumCount || bytes_ > kPooledMaximumBytes)) {
            Buffer* old = free_.front();
            free_.pop_front();
            bytes_ -= old->size;
            unmap(old);
        }
    }

    PixelBufferPoolState state()
    {
        std::lock_guard lock(mutex_);
        return {free_.size(), bytes_};
    }

    void clear() noexcept
    {
        std::lock_guard lock(mutex_);
        for (Buffer* b : free_)
            unmap(b);
        free_.clear();
        bytes_ = 0;
    }

    static void unmap(Buffer* b) noexcept
    {
        munmap(b->data, b->size);
        delete b;
    }

private:
    std::mutex mutex_;
    std::deque<Buffer*> free_;
    std::size_t bytes_ = 0;
};

Pool& thePool()
{
    // Never destroyed: images may still be freed during static destruction.
    static Pool* pool = new Pool;
    return *pool;
}

void returnBuffer(void* info)
{
    thePool().give(static_cast<Buffer*>(info));
}

Buffer* mapBuffer(std::size_t size) noexcept
{
    auto* b = new (std::nothrow) Buffer{nullptr, size};
    if (!b)
        return nullptr;
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        delete b;
        return nullptr;
    }
    b->data = p;
    return b;
}

} // namespace

QImage allocateBitmap(int width, int height, QImage::Format format)
{
    // Non-positive sizes and an invalid format go to Qt's own constructor, which makes the null
    // image.
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid)
        return QImage(width, height, format);
    const std::uint64_t depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows padded to whole 32-bit words, as QImage lays out its own buffers.
    const std::uint64_t bytesPerLine = (static_cast<std::uint64_t>(width) * depth + 31) / 32 * 4;
    const std::uint64_t size = bytesPerLine * static_cast<std::uint64_t>(height);
    if (size < kPooledMinimumBytes)
        return QImage(width, height, format);
    // Sizes that QImage's int line stride or qsizetype cannot hold give a null image, as a failed
    // mapping does.
    if (bytesPerLine > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ||
        size > static_cast<std::uint64_t>(std::numeric_limits<qsizetype>::max()))
        return QImage();

    // Only a buffer of exactly this byte size is reused; other sizes stay in the pool until
    // evicted.
    Buffer* b = thePool().take(static_cast<std::size_t>(size));
    if (!b)
        b = mapBuffer(static_cast<std::size_t>(size));
    if (!b)
        return QImage();
    try {
        QImage image(static_cast<uchar*>(b->data), width, height, static_cast<qsizetype>(bytesPerLine), format,
                     returnBuffer, b);
        if (image.isNull())
            returnBuffer(b); // Qt took no ownership
        return image;
    } catch (...) {
        returnBuffer(b);
        throw;
    }
}

PixelBufferPoolState pixelBufferPoolState()
{
    return thePool().state();
}

void releasePixelBuffers() noexcept
{
    thePool().clear();
}

} // namespace dwindle
