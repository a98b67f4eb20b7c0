// Picture work called off: a decode or an encode on a thread whose work is
// called off ends with EAbort (baseline and progressive pictures alike); the
// same work with the flag clear, or outside every scope, goes through, and a
// scope ends with its thread's work as it was before.

#include "picture/Cancellation.h"
#include "core/Exceptions.h"
#include "core/Stream.h"
#include "picture/JPEGImage.h"
#include "tools/Portrait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace dwindle::test {
namespace {

struct Work {
    const char* name;
    bool progressive;
    bool encode; // the encode after a decode made outside the scope; else the decode
};

void PrintTo(const Work& w, std::ostream* os)
{
    *os << w.name;
}

class CalledOff : public ::testing::TestWithParam<Work> {
protected:
    // The work of the case on a fresh picture, under a scope with this flag
    // (none: outside every scope).
    void work(const std::atomic<bool>* flag)
    {
        tools::PortraitRecipe recipe;
        recipe.progressive = GetParam().progressive;
        recipe.seed = 31;
        const std::vector<std::uint8_t> bytes = tools::makePortrait(recipe);
        TMemoryStream stored;
        stored.WriteBuffer(bytes.data(), bytes.size());
        stored.SetPosition(0);
        TJPEGImage image;
        image.LoadJpeg(stored);
        if (GetParam().encode)
            image.EnsureBitmap();
        auto step = [&] {
            if (GetParam().encode)
                image.Encode();
            else
                image.EnsureBitmap();
        };
        if (!flag) {
            step();
            return;
        }
        const CancelScope scope(*flag);
        step();
    }
};

TEST_P(CalledOff, EndsWithAbortAndOnlyWhenCalledOff)
{
    const std::atomic<bool> set{true};
    const std::atomic<bool> clear{false};
    EXPECT_THROW(work(&set), EAbort);
    EXPECT_NO_THROW(work(&clear));
    EXPECT_NO_THROW(work(nullptr));
    {
        const CancelScope outer(set);
        {
            const CancelScope inner(clear);
            EXPECT_FALSE(workCalledOff());
        }
        EXPECT_TRUE(workCalledOff()) << "the inner scope's end did not give the outer one back";
    }
    EXPECT_FALSE(workCalledOff());
}

INSTANTIATE_TEST_SUITE_P(Work, CalledOff,
                         ::testing::Values(Work{"BaselineDecode", false, false}, Work{"ProgressiveDecode", true, false},
                                           Work{"Encode", false, true}, Work{"ProgressiveEncode", true, true}),
                         [](const ::testing::TestParamInfo<Work>& p) { return std::string(p.param.name); });

} // namespace
} // namespace dwindle::test
