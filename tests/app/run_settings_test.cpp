/*
 * Tests how typed settings text becomes RunParameters. RunParameters::Read parses the text and
 * throws Error when it cannot. validate() returns a reason when the parameters cannot run.
 * CheckRunSettings joins both steps into one refusal or one set of parameters. SplitInputFileName
 * cuts an input path into its base name and extension.
 */
#include "app/run_settings.h"

#include <gtest/gtest.h>

#include "app/main_window_state.h"
#include "core/error.h"

namespace tower {
namespace {

TEST(RunParameters, StepRoundsHalfToEvenAndZeroIsRefused) {
    struct Case {
        const char* text;
        int16_t step;
        bool valid;
    };
    // The step rounds half to even: 1.5 and 2.5 both give 2. 0.5 gives 0, which validate refuses.
    // "abc" also reads as 0 and is refused. -1 is a valid step.
    for (Case c : {Case{"1.5", 2, true}, Case{"2.5", 2, true}, Case{"0.5", 0, false},
                   Case{"-1", -1, true}, Case{"abc", 0, false}}) {
        SettingsText text;
        text.IndexStep = c.text;
        const RunParameters p = RunParameters::Read(text);
        EXPECT_EQ(p.step, c.step) << c.text;
        EXPECT_EQ(!p.validate().has_value(), c.valid) << c.text;
    }
}

TEST(RunParameters, ReadsTypedTextAndRefusesWhatCannotRun) {
    // The space in " 2 56" is ignored, giving 256, and leading zeros are read as plain numbers.
    // With a start of 0, an end of 10 and a step of 5, the loop visits 0, 5 and 10, so continues()
    // still accepts the end value itself.
    SettingsText text{" 2 56", "000", "010", "5"};
    RunParameters p = RunParameters::Read(text);
    EXPECT_EQ(p.N, 256);
    std::vector<double> visited;
    for (double i = p.first; p.continues(i); i += p.step) visited.push_back(i);
    EXPECT_EQ(visited, (std::vector<double>{0, 5, 10}));

    // 40000 is more than int16_t holds (at most 32767), so Read throws instead of returning
    // parameters for validate to refuse.
    text.IndexStep = "40000";  // beyond 16 bits
    EXPECT_THROW(RunParameters::Read(text), Error);
    text = SettingsText{"0", "0", "0", "1"};
    EXPECT_TRUE(RunParameters::Read(text).validate().has_value());
    // With 256 as the resolution, only the second field, 1E300, differs from a run that starts.
    // The parameters read, and validate refuses them.
    text = SettingsText{"256", "1E300", "0", "1"};
    EXPECT_TRUE(RunParameters::Read(text).validate().has_value());
}

// The one check the window, the run and a replay share: unreadable settings
// and parameters that cannot run are both a refusal naming the cause.
TEST(RunParameters, OneCheckReadsAndValidates) {
    struct Case {
        SettingsText text;
        const char* refusal;  // a piece of it; nullptr when the run can start
    };
    // A resolution of 1 is refused by its range, a step out of 16 bits is refused naming
    // IndexStep, and a zero step is refused mentioning the step. When the run can start, N equals
    // the resolution text.
    const Case cases[] = {
        {{"256", "000", "002", "1"}, nullptr},
        {{"2", "0", "0", "1"}, nullptr},
        {{"1", "0", "0", "1"}, "outside 2 to 8192"},  // no plane fits one point
        {{"256", "0", "9", "40000"}, "IndexStep"},
        {{"256", "0", "9", "0"}, "step"},
    };
    for (const Case& c : cases) {
        const CheckedSettings checked = CheckRunSettings(c.text);
        ASSERT_EQ(checked.refusal.has_value(), c.refusal != nullptr) << c.text.ImageResolution;
        if (c.refusal) {
            EXPECT_NE(checked.refusal->find(c.refusal), std::string::npos) << *checked.refusal;
        } else {
            EXPECT_EQ(checked.parameters.N, std::stoi(c.text.ImageResolution));
        }
    }
}

TEST(InputSeries, SevenCharacterRule) {
    struct Case {
        const char* path;
        const char* base;
        const char* extension;
    };
    // In each case the last seven characters are split off as a three-character index and a
    // four-character extension. "000.dat" leaves an empty base, and "a.dat", being shorter,
    // throws.
    for (Case c : {Case{"/data/scan042.dat", "/data/scan", ".dat"},
                   Case{"/data/run1042.dat", "/data/run1", ".dat"}, Case{"000.dat", "", ".dat"}}) {
        const InputSeries s = SplitInputFileName(c.path);
        EXPECT_EQ(s.InputBaseName, c.base);
        EXPECT_EQ(s.InputExtension, c.extension);
    }
    EXPECT_THROW(SplitInputFileName("a.dat"), Error);
}

}  // namespace
}  // namespace tower
