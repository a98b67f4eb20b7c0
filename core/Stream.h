#pragma once
// Byte streams that carry one picture whole: an in-memory stream for the batch
// run and a read-only file stream for the manual replacement. Position and size
// are 64-bit byte counts.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace dwindle {

// Bytes held by several objects at once instead of copied between them: a
// picture read from the database goes from the listing's field to the run's
// stream and on to an image object's data record, its re-encoding from the
// record to the stream and on to the update statement's parameter, each
// holding the same block. The bytes of a block never change while more than
// one object holds it: a memory stream that is written to copies a shared
// block first.
class SharedBytes {
public:
    SharedBytes() = default;
    // A block holding a copy of size bytes at data.
    static SharedBytes copy(const void* data, std::size_t size);

    const std::uint8_t* data() const noexcept { return data_.get(); }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

private:
    friend class TMemoryStream;
    SharedBytes(std::shared_ptr<std::uint8_t[]> data, std::size_t size) : data_(std::move(data)), size_(size) {}

    std::shared_ptr<std::uint8_t[]> data_; // written only by a memory stream that is its one holder
    std::size_t size_ = 0;
};

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    virtual std::int64_t Size() const = 0;
    virtual std::int64_t Position() const = 0;
    virtual void SetPosition(std::int64_t position) = 0;
    // Reads up to count bytes at the position; returns how many were read.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes count bytes at the position; returns how many were written.
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;

    // Reads exactly count bytes or fails with EReadError "Stream read error".
    void ReadBuffer(void* buffer, std::size_t count);
    // Writes exactly count bytes or fails with EWriteError "Stream write error".
    void WriteBuffer(const void* buffer, std::size_t count);

    // Reads up to count bytes at the position, as Read does, into a block of
    // their own (fewer when the stream ends first). A memory stream hands out
    // its own block when that is exactly what is asked for.
    virtual SharedBytes ReadShared(std::size_t count);
    // Writes the bytes at the position, as WriteBuffer does. An empty memory
    // stream takes the block itself instead of a copy.
    virtual void WriteShared(const SharedBytes& bytes);
};

// A growable buffer in memory. Clear() empties it and releases its memory
// (the stream's hold on it: a block that others share lives on with them).
class TMemoryStream final : public TStream {
public:
    TMemoryStream() = default;
    ~TMemoryStream() override = default;

    std::int64_t Size() const override { return static_cast<std::int64_t>(size_); }
    std::int64_t Position() const override { return position_; }
    void SetPosition(std::int64_t position) override { position_ = position < 0 ? 0 : position; }
    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    SharedBytes ReadShared(std::size_t count) override;
    void WriteShared(const SharedBytes& bytes) override;

    // Size and position 0, memory released.
    void Clear() noexcept;
    // Sets the size; a growing stream gets undefined bytes at its end. The
    // position is kept unless it lies beyond the new end.
    void SetSize(std::int64_t size);
    const std::uint8_t* Memory() const noexcept { return data_.get(); }
    // For writing in place: a block shared with others is copied first.
    std::uint8_t* Memory();
    std::size_t Capacity() const noexcept { return capacity_; }
    // The whole content as a block that the caller holds too (no copy).
    SharedBytes Bytes() const { return SharedBytes(data_, size_); }

private:
    void Reserve(std::size_t capacity);
    // Makes the block the stream's own before it is written to.
    void Unshare();

    std::shared_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::int64_t position_ = 0;
};

// An existing regular file opened for reading. While it is open, other
// programs may read the file but a cooperating writer is kept out (an
// advisory read lock). Opening fails with EFOpenError "Cannot open file "%s".
// %s" with the full path and the reason: the system's text for the error, for
// a folder that of EISDIR ("Is a directory"), and kNotARegularFile for
// anything else that is not a regular file (a FIFO, a device), which is
// refused at once, without waiting for a writer or reading.
inline constexpr const char* kNotARegularFile = "Not a regular file";

class TFileStream final : public TStream {
public:
    explicit TFileStream(const std::string& fileName);
    ~TFileStream() override;

    std::int64_t Size() const override;
    std::int64_t Position() const override { return position_; }
    void SetPosition(std::int64_t position) override { position_ = position < 0 ? 0 : position; }
    std::size_t Read(void* buffer, std::size_t count) override;
    // The stream is read-only: writing fails with EWriteError.
    std::size_t Write(const void* buffer, std::size_t count) override;

    const std::string& FileName() const noexcept { return fileName_; }

private:
    std::string fileName_;
    int fd_ = -1;
    std::int64_t position_ = 0;
};

// The system's text for an error number, without the blanks, line breaks and
// full stops at its end, as error messages quote it.
std::string systemErrorText(int errorNumber);

} // namespace dwindle
