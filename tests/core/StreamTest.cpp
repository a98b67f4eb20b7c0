/*
 * Exercises TMemoryStream and TFileStream. The memory stream keeps a size and a position, fills
 * any gap left by a seek past the end with zeros, and frees its block on Clear. A whole block can
 * pass from one memory stream to another through ReadShared and WriteShared without copying, and
 * whichever holder writes first gets its own copy. A file stream opens only regular files. When an
 * open fails, the error names the full path and the system's reason.
 */
#include "core/Stream.h"
#include "core/Exceptions.h"
#include "tests/support/watchdog/Watchdog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

using namespace dwindle;

TEST(MemoryStream, WritesReadsAndClears)
{
    TMemoryStream s;
    const std::string text = "abcdef";
    s.WriteBuffer(text.data(), text.size());
    EXPECT_EQ(s.Size(), 6);
    EXPECT_EQ(s.Position(), 6);
    s.SetPosition(2);
    char buf[8] = {};
    // Read returns the count it actually got, here 4 of the 8 asked from position 2. ReadBuffer at
    // the end throws EReadError rather than returning short.
    EXPECT_EQ(s.Read(buf, 8), 4u);
    EXPECT_EQ(std::string(buf, 4), "cdef");
    EXPECT_THROW(s.ReadBuffer(buf, 1), EReadError);
    // Clear releases the block itself, not just the size: capacity becomes 0 and Memory() becomes
    // null.
    s.Clear();
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(s.Capacity(), 0u);
    EXPECT_EQ(s.Memory(), nullptr);
}

TEST(MemoryStream, WriteAfterSeekPastEndFillsGapWithZeros)
{
    TMemoryStream s;
    // The empty stream is positioned at 3, so the write at 174 makes the size 4, with bytes 0 to 2
    // zeroed.
    s.SetPosition(3);
    s.WriteBuffer("x", 1);
    ASSERT_EQ(s.Size(), 4);
    EXPECT_EQ(s.Memory()[0], 0);
    EXPECT_EQ(s.Memory()[3], 'x');
}

// A memory stream hands its block to another holder without copying, and
// neither sees the other's later writes: whichever writes first gets a copy
// of its own, by every way of writing.
TEST(MemoryStream, ASharedBlockIsCopiedBeforeEitherHolderWritesToIt)
{
    const std::string text = "abcdefgh";
    // Each lambda captures nothing, so it converts to the plain function pointer held in the
    // table.
    const struct {
        const char* name;
        void (*write)(TMemoryStream&);
        const char* after; // the writer's content afterwards
    } writes[] = {
        {"WriteBuffer over the start",
         [](TMemoryStream& s) {
             s.SetPosition(0);
             s.WriteBuffer("XY", 2);
         },
         "XYcdefgh"},
        {"WriteBuffer at the end",
         [](TMemoryStream& s) {
             s.SetPosition(8);
             s.WriteBuffer("Z", 1);
         },
         "abcdefghZ"},
        {"Memory() written in place", [](TMemoryStream& s) { s.Memory()[7] = 'H'; }, "abcdefgH"},
        {"SetSize growing, then Memory()",
         [](TMemoryStream& s) {
             s.SetSize(9);
             s.Memory()[8] = '!';
         },
         "abcdefgh!"},
        {"SetSize shrinking", [](TMemoryStream& s) { s.SetSize(3); }, "abc"},
        {"Clear", [](TMemoryStream& s) { s.Clear(); }, ""},
    };
    // Takes a const stream, so it uses the const Memory(). Writing through the non-const Memory()
    // is one of the ways of writing listed in the table.
    auto content = [](const TMemoryStream& s) {
        return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
    };
    for (const auto& w : writes) {
        // Every kind of write is run once by the stream that handed the block out and once by the
        // stream that took it, so both directions of the copy are covered.
        for (const bool writerIsTheSource : {true, false}) {
            SCOPED_TRACE(std::string(w.name) + (writerIsTheSource ? ", by the stream handing out" : ", by the taker"));
            TMemoryStream source;
            source.WriteBuffer(text.data(), text.size());
            source.SetPosition(0);
            TMemoryStream taker;
            // ReadShared(8) from position 0 hands out the whole block, and WriteShared into the
            // empty taker shares it. Both positions move to 8, which the writes at 193 and 199
            // rely on when they reposition.
            taker.WriteShared(source.ReadShared(text.size()));
            // std::as_const is used so that reading the pointers is not itself a write that forces
            // a copy.
            ASSERT_EQ(std::as_const(taker).Memory(), std::as_const(source).Memory()) << "copied, not shared";
            EXPECT_EQ(taker.Position(), 8);
            EXPECT_EQ(source.Position(), 8);
            TMemoryStream& writer = writerIsTheSource ? source : taker;
            const TMemoryStream& other = writerIsTheSource ? taker : source;
            w.write(writer);
            EXPECT_EQ(content(writer), w.after);
            EXPECT_EQ(content(other), text);
        }
    }
}

// Only a whole block from the first byte is shared: a part is copied, and a
// stream that holds bytes already takes a copy after them.
TEST(MemoryStream, PartsAndAppendsAreCopies)
{
    TMemoryStream source;
    source.WriteBuffer("abcdef", 6);
    source.SetPosition(2);
    // Asking for 10 bytes from position 2 yields only the remaining 4. Because this is not the
    // whole block from its first byte, the result is a copy and does not point into the source.
    const SharedBytes tail = source.ReadShared(10);
    ASSERT_EQ(tail.size(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tail.data()), 4), "cdef");
    EXPECT_NE(tail.data(), std::as_const(source).Memory() + 2);

    TMemoryStream target;
    target.WriteBuffer("XY", 2);
    source.SetPosition(0);
    // The target already holds "XY", so the shared block is appended as a copy after those bytes,
    // giving size 8 with the position at the end.
    target.WriteShared(source.ReadShared(6));
    ASSERT_EQ(target.Size(), 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(std::as_const(target).Memory()), 8), "XYabcdef");
    EXPECT_EQ(target.Position(), 8);
}

TEST(FileStream, ReadsAnExistingFile)
{
    const std::string name = ::testing::TempDir() + "dwindle_stream_test.bin";
    {
        std::ofstream(name, std::ios::binary) << "hello";
    }
    TFileStream f(name);
    EXPECT_EQ(f.Size(), 5);
    char buf[5];
    f.ReadBuffer(buf, 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    // The stream is opened for reading only, so a write throws EWriteError.
    EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);
    std::remove(name.c_str());
}

TEST(FileStream, MissingFileNamesFullPathAndReason)
{
    // A relative name is reported joined to the current directory, followed by ". " and the
    // system's reason.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    try {
        TFileStream f("no-such-file.jpg");
        FAIL() << "opened a missing file";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.message(),
                  std::string("Cannot open file \"") + cwd + "/no-such-file.jpg\". No such file or directory");
    }
}

// Whatever is not a regular file is refused at once with the open failure,
// before anything is read: a FIFO without a writer (whose plain open would
// wait for one for ever), a folder, and devices that never end.
TEST(FileStream, RefusesWhatIsNotARegularFile)
{
    // The process id keeps concurrent runs apart, and remove_all first clears anything left over
    // by an earlier run.
    const std::string folder = ::testing::TempDir() + "dwindle_stream_special_" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string fifo = folder + "/pipe.jpg";
    // No process ever opens the write end of this FIFO.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string toZero = folder + "/zero.jpg";
    // The link to /dev/zero checks that a link is judged by what it points to.
    std::filesystem::create_symlink("/dev/zero", toZero);

    const struct {
        std::string path;
        std::string reason;
    } table[] = {
        {fifo, "Not a regular file"},           {folder, "Is a directory"},     {"/dev/zero", "Not a regular file"},
        {"/dev/urandom", "Not a regular file"}, {toZero, "Not a regular file"}, // a link is taken for what it points to
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.path);
        // Each open runs under its own Watchdog, named for the path and given 20 seconds.
        test::Watchdog guard("opening " + c.path, std::chrono::seconds(20));
        try {
            TFileStream f(c.path);
            ADD_FAILURE() << "opened, size " << f.Size();
        } catch (const EFOpenError& e) {
            // The message repeats the path as given, not resolved. The folder's reason is "Is a
            // directory"; every other entry's reason is "Not a regular file".
            EXPECT_EQ(e.message(), "Cannot open file \"" + c.path + "\". " + c.reason);
        }
    }
    // Removing the folder deletes the FIFO and the link itself, never /dev/zero.
    std::filesystem::remove_all(folder);
}
