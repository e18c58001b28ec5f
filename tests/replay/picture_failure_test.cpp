// A picture that cannot be saved fails the run naming the image it shows,
// and never takes the place of the message of a run that failed.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/replay_host.h"
#include "core/error.h"
#include "core/number_text.h"
#include "io/session_file.h"
#include "support/temp_folder.h"
#include "testdata/sample_series.h"

namespace tower {
namespace {

namespace fs = std::filesystem;

TEST(ReplayPictures, FailureOfTheLastPictureNeverHidesTheRunsOwnError) {
    const struct {
        bool lastImageMissing;
        double failingPicture;
        RunEnd end;
        std::string message;
        int pictures;
    } cases[] = {
        {false, 2, RunEnd::Failed, "Image 2: no picture of image 2", 2},
        {false, 1, RunEnd::Failed, "Image 1: no picture of image 1", 1},
        // The missing image, found before any image is read, not the picture.
        {true, 2, RunEnd::Failed, "Image 2: ", 0},
    };
    for (const auto& c : cases) {
        const test::TempFolder dir;
        const fs::path folder = dir.file("");
        fs::create_directories(folder / "series");
        WriteSampleSeries((folder / "series").string(), "img", ".dat", SampleSeriesOptions{});
        if (c.lastImageMissing) fs::remove(folder / "series/img002.dat");
        const std::string sessionPath = (folder / "session.json").string();
        fs::copy_file(fs::path(TOWER_SOURCE_DIR) / "samples/sample-session.json", sessionPath);
        const Session session = ReadSession(sessionPath);

        int pictures = 0;
        ReplayDrawing drawing;
        drawing.draw = true;
        drawing.onImageDrawn = [&](double index) {
            if (index == c.failingPicture) throw Error("no picture of image " + NumberText(index));
            ++pictures;
        };
        const ReplayResult result = ReplaySession(session, sessionPath, std::nullopt, drawing);
        EXPECT_EQ(result.outcome.end, c.end);
        EXPECT_TRUE(result.outcome.message.starts_with(c.message)) << result.outcome.message;
        EXPECT_EQ(pictures, c.pictures);
    }
}

}  // namespace
}  // namespace tower
