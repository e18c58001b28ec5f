// Input limits: sizes that would make the program allocate or read without
// bound are refused early, with a message naming the value or the line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "app/batch_run.h"
#include "support/run_fixture.h"
#include "convert/stp_file.h"
#include "core/error.h"
#include "fault_support.h"
#include "io/image_reader.h"
#include "io/session_file.h"
#include "testdata/stp_writer.h"

namespace tower {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using test::TempFolder;

// Peak resident memory so far, in KiB.
long PeakKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Far below what any of the refused inputs would take if allocated or read whole.
constexpr long kAllowedGrowthKiB = 16 * 1024;

class Limits : public test::RunFixture {};

// The resolution is checked when the run starts: nothing is read, recorded or
// allocated for a grid of that side.
TEST_F(Limits, ResolutionAboveTheLimitIsRefusedNamingIt) {
    const long before = PeakKiB();
    const struct {
        const char* typed;
        const char* named;
    } cases[] = {
        {"8193", "8193"}, {"46341", "46341"}, {"1e6", "1000000"}, {"1e12", "ImageResolution"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        host.settings.ImageResolution = c.typed;
        const RunOutcome outcome = BatchRun(recorded(), state).run();
        EXPECT_EQ(outcome.end, RunEnd::Refused);
        EXPECT_THAT(outcome.message, HasSubstr(c.named));
    }
    EXPECT_TRUE(host.log.empty());
    EXPECT_FALSE(std::filesystem::exists(SessionFileNameFor(state.ResultsFileName)));
    EXPECT_LT(PeakKiB() - before, kAllowedGrowthKiB);
}

// A session's canvas becomes a picture of that size when a replay saves its
// maps: a side beyond any map of a run is refused where the session is read.
TEST(SessionLimits, CanvasLargerThanAnyMapIsRefused) {
    const std::string whole =
        test::ReadFile(TOWER_SOURCE_DIR "/tests/replay/sample/session.json");
    const std::string canvas = "\"canvas\": [257, 257]";
    ASSERT_NE(whole.find(canvas), std::string::npos);
    for (const char* side : {"16385", "1e12", "0"}) {
        SCOPED_TRACE(side);
        std::string text = whole;
        text.replace(text.find(canvas), canvas.size(),
                     "\"canvas\": [257, " + std::string(side) + "]");
        EXPECT_THAT([&] { ParseSession(text, "s.json"); },
                    ::testing::ThrowsMessage<Error>(HasSubstr("s.json: canvas: ")));
    }
}

// A file of one enormous line (here 100 MB of NULs, stored sparse) is refused
// at that line after a bounded read, whether the line falls among the header
// lines that are skipped, on a value line or in the data section.
TEST(ReaderLimits, HugeLineFailsAtItsLineWithoutGrowingMemory) {
    constexpr off_t kHuge = 100 * 1000 * 1000;
    std::string header;
    // Every line reads as a usable height factor and scan size.
    for (int line = 1; line <= 200; ++line) header += "length_x      1\r\n";
    const struct {
        const char* name;
        std::string before;  // text ahead of the huge line
        const char* line;
    } cases[] = {
        {"first line", "", "line 1:"},
        {"value line", header.substr(0, 10 * 17), "line 11:"},
        {"data line", header, "line 201:"},
    };
    const long before = PeakKiB();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        const std::string path = folder.file("img000.dat");
        test::WriteFile(path, c.before);
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.before.size()) + kHuge), 0);
        ReaderCarry carry;
        HeightMatrix heights;
        EXPECT_THAT([&] { ReadImage(path, 16, HeaderLayout::PicoScan419, carry, heights); },
                    ::testing::ThrowsMessage<Error>(
                        AllOf(HasSubstr(path + " " + c.line), HasSubstr("longer than"))));
    }
    EXPECT_LT(PeakKiB() - before, kAllowedGrowthKiB);
}

// An .STP header that claims an 8000 x 8000 image over a few bytes of data is
// refused as truncated before its 128 MB are allocated.
TEST(ReaderLimits, StpHeaderClaimingMoreDataThanTheFileHoldsIsTruncated) {
    StpScan scan = SyntheticTowerScan(4, 1);
    std::string bytes = StpFileBytes(scan);
    for (const char* key : {"samples_x", "samples_y"}) {
        const std::size_t at = bytes.find(key);
        ASSERT_NE(at, std::string::npos);
        const std::size_t end = bytes.find('\r', at);
        bytes.replace(at, end - at,
                      std::string(key) + std::string(14 - std::strlen(key), ' ') + "8000");
    }
    const long before = PeakKiB();
    StpImage image;
    EXPECT_THAT([&] { ParseStp(bytes, "big.STP", image); },
                ::testing::ThrowsMessage<Error>(AllOf(HasSubstr("big.STP: truncated"),
                                                      HasSubstr("needs data up to byte 128000"))));
    EXPECT_TRUE(image.values.empty());
    EXPECT_LT(PeakKiB() - before, kAllowedGrowthKiB);
}

}  // namespace
}  // namespace tower
