#include "Exceptions.h"
#include "Stream.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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
    EXPECT_EQ(s.Read(buf, 8), 4u);
    EXPECT_EQ(std::string(buf, 4), "cdef");
    EXPECT_THROW(s.ReadBuffer(buf, 1), EReadError);
    s.Clear();
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(s.Capacity(), 0u);
    EXPECT_EQ(s.Memory(), nullptr);
}

TEST(MemoryStream, WriteAfterSeekPastEndFillsGapWithZeros)
{
    TMemoryStream s;
    s.SetPosition(3);
    s.WriteBuffer("x", 1);
    ASSERT_EQ(s.Size(), 4);
    EXPECT_EQ(s.Memory()[0], 0);
    EXPECT_EQ(s.Memory()[3], 'x');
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
    EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);
    std::remove(name.c_str());
}

TEST(FileStream, MissingFileNamesFullPathAndReason)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    try {
        TFileStream f("no-such-file.jpg");
        FAIL() << "opened a missing file";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.message(), std::string("Cannot open file \"") + cwd + "/no-such-file.jpg\". No such file or directory");
    }
}

// Whatever is not a regular file is refused at once with the open failure,
// before anything is read: a FIFO without a writer (whose plain open would
// wait for one for ever), a folder, and devices that never end.
TEST(FileStream, RefusesWhatIsNotARegularFile)
{
    const std::string folder = ::testing::TempDir() + "dwindle_stream_special_" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string fifo = folder + "/pipe.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string toZero = folder + "/zero.jpg";
    std::filesystem::create_symlink("/dev/zero", toZero);

    const struct {
        std::string path;
        std::string reason;
    } table[] = {
        {fifo, "Not a regular file"},
        {folder, "Is a directory"},
        {"/dev/zero", "Not a regular file"},
        {"/dev/urandom", "Not a regular file"},
        {toZero, "Not a regular file"}, // a link is taken for what it points to
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.path);
        test::Watchdog guard("opening " + c.path, std::chrono::seconds(20));
        try {
            TFileStream f(c.path);
            ADD_FAILURE() << "opened, size " << f.Size();
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.message(), "Cannot open file \"" + c.path + "\". " + c.reason);
        }
    }
    std::filesystem::remove_all(folder);
}
