// The conversion loop against a recording host and scan program, and the
// whole series with the stand-in scan program and the command line.
#include "convert/conversion_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "convert/convert_command.h"
#include "core/error.h"
#include "support/temp_folder.h"
#include "testdata/stp_writer.h"

namespace tower {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test::TempFolder;

using Log = std::vector<std::string>;

// Appends every scan-program call to the shared log so a test can check the order of calls.
// LoadDataFile throws before logging when the path equals failOn_, so a failing file leaves no
// "load" entry.
class RecordingProgram final : public ScanProgram {
public:
    // log_ is a reference, so the caller's Log must outlive the program. The registry factories
    // below capture that log by reference.
    RecordingProgram(Log& log, std::string failOn) : log_(log), failOn_(std::move(failOn)) {}
    void LoadDataFile(const std::string& path) override {
        if (path == failOn_) throw Error(path + ": cannot open the file");
        log_.push_back("load " + path);
    }
    void SPasciifile() override { log_.push_back("ascii"); }
    void SaveData() override { log_.push_back("save"); }

private:
    Log& log_;
    std::string failOn_;
};

// Writes captions, questions and event points into the same log as RecordingProgram, so one list
// interleaves host and program calls in the order the conversion made them.
class RecordingHost final : public ConversionHost {
public:
    explicit RecordingHost(Log& log, bool flatten = false) : log_(log), flatten_(flatten) {}
    void setCaption(std::string_view text) override { log_.push_back(std::string(text)); }
    bool askYesNo(std::string_view text, std::string_view title) override {
        log_.push_back("ask " + std::string(text) + " / " + std::string(title));
        // The answer is always no; the tests check only that the question is asked and where in
        // the sequence.
        return false;
    }
    bool flattenTicked() const override { return flatten_; }
    void processEvents() override { log_.push_back("events"); }

private:
    Log& log_;
    bool flatten_;
};

// Runs a conversion with the recording program; returns the calls made on
// the program and the captions, without the event points.
struct Recorded {
    ConversionResult result;
    Log calls;
};
// Builds a registry whose one entry, "Fake", makes a RecordingProgram sharing the local log. It
// then runs over base "/d/scan", with request fields in the order base, first, last, step and
// program id.
Recorded Convert(const std::string& first, const std::string& last, const std::string& step) {
    Log log;
    ScanProgramRegistry programs;
    programs.add("Fake", [&] { return std::make_unique<RecordingProgram>(log, ""); });
    RecordingHost host(log);
    Recorded r;
    r.result = RunConversion({"/d/scan", first, last, step, "Fake"}, host, programs);
    // Dropping the "events" entries keeps these expectations independent of how often the loop
    // yields. The flatten test below keeps them.
    std::erase(log, "events");
    r.calls = log;
    return r;
}

// Each file logs its caption, load, ascii and save in that order. The caption uses the zero-padded
// current index and the last index as typed. Paths are base + index + ".STP".
TEST(ConversionRun, ConvertsEachFileOfTheRangeAndSaysClose) {
    const Recorded r = Convert("000", "002", "1");
    EXPECT_TRUE(r.result.closeWindow);
    EXPECT_EQ(r.result.filesConverted, 3);
    EXPECT_THAT(r.calls,
                ElementsAre("Saving file 000 of 002", "load /d/scan000.STP", "ascii", "save",
                            "Saving file 001 of 002", "load /d/scan001.STP", "ascii", "save",
                            "Saving file 002 of 002", "load /d/scan002.STP", "ascii", "save"));
}

// Worked case: 100 to 9 with step -45 visits 100, 55 and 10; the next value, -35, is past 9, so
// the loop ends. Indices are padded to three digits and negatives are shown as is ("-1"). With
// rounding half to even, 2.5, 6.5 and 1.5 become 2, 6 and 2, giving 2, 4 and 6.
TEST(ConversionRun, IndexRanges) {
    struct Case {
        const char *first, *last, *step;
        std::vector<std::string> loaded;
        std::string lastCaption;
    };
    const Case cases[] = {
        // The last index's text is shown as typed.
        {"0", " 2", "1", {"000", "001", "002"}, "Saving file 002 of  2"},
        {"3", "2", "1", {}, ""},
        {"2", "3", "-1", {}, ""},
        {"100", "9", "-45", {"100", "055", "010"}, "Saving file 010 of 9"},
        {"1", "-1", "-1", {"001", "000", "-1"}, "Saving file -1 of -1"},
        {"2.5", "6.5", "1.5", {"002", "004", "006"}, "Saving file 006 of 6.5"},  // halves to even
        // Stepping past either end of the 16-bit range ends the loop.
        {"32766", "32767", "1", {"32766", "32767"}, "Saving file 32767 of 32767"},
        {"32765", "32767", "32767", {"32765"}, "Saving file 32765 of 32767"},
        {"-32767", "-32768", "-1", {"-32767", "-32768"}, "Saving file -32768 of -32768"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " to " + c.last + " step " + c.step);
        const Recorded r = Convert(c.first, c.last, c.step);
        EXPECT_TRUE(r.result.closeWindow);
        std::vector<std::string> loaded;
        for (const auto& call : r.calls) {
            // "load /d/scan" is 12 characters and ".STP" 4 more, so the substring is the index
            // text: "load /d/scan055.STP" has 19 characters, and 19 - 16 = 3 gives "055".
            if (call.starts_with("load /d/scan"))
                loaded.push_back(call.substr(12, call.size() - 16));
        }
        EXPECT_EQ(loaded, c.loaded);
        // With events removed each file logs exactly four entries, so the fourth from last is the
        // final caption. No calls means no file ran, matching an expected caption of "".
        EXPECT_EQ(r.calls.empty() ? "" : r.calls[r.calls.size() - 4], c.lastCaption);
    }
}

// Non-numeric text and 0.4 both count as a zero step. 32768 and -32769 lie just outside the signed
// 16-bit range, and these checks must fail before any file is touched.
TEST(ConversionRun, StepZeroAndIndicesOutside16BitsAreRefusedBeforeAnyFile) {
    const std::pair<std::array<const char*, 3>, const char*> cases[] = {
        {{"0", "2", "0"}, "Index step: '0' is 0"},
        {{"0", "2", "0.4"}, "Index step: '0.4' is 0"},
        {{"0", "2", "abc"}, "Index step: 'abc' is 0"},
        {{"0", "32768", "1"}, "Last index: 32768 does not fit a 16-bit integer"},
        {{"-32769", "2", "1"}, "First index: -32769 does not fit"},
        {{"0", "2", "40000"}, "Index step: 40000 does not fit"},
    };
    for (const auto& [fields, message] : cases) {
        try {
            const Recorded r = Convert(fields[0], fields[1], fields[2]);
            // Reaching this line means no error was thrown; the call count shows how far the run
            // got.
            ADD_FAILURE() << message << ": no error, " << r.calls.size() << " calls";
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr(message));
        }
    }
}

// With flatten ticked, each file goes through load, two event points, the question, another event
// point, then ascii and save.
TEST(ConversionRun, TickedFlattenPausesOncePerFileBetweenLoadAndExport) {
    Log log;
    ScanProgramRegistry programs;
    programs.add("Fake", [&] { return std::make_unique<RecordingProgram>(log, ""); });
    RecordingHost host(log, /*flatten=*/true);
    RunConversion({"s", "0", "1", "1", "Fake"}, host, programs);
    const std::string ask = "ask Flatten AFM Image / Select fourth area";
    EXPECT_THAT(log, ElementsAre("Saving file 000 of 1", "load s000.STP", "events", "events", ask,
                                 "events", "ascii", "save", "Saving file 001 of 1", "load s001.STP",
                                 "events", "events", ask, "events", "ascii", "save"));
}

TEST(ConversionRun, FailingFileStopsTheSeriesWithItsError) {
    Log log;
    ScanProgramRegistry programs;
    // This program throws on the second file of the series, s001.STP.
    programs.add("Fake", [&] { return std::make_unique<RecordingProgram>(log, "s001.STP"); });
    RecordingHost host(log);
    EXPECT_THROW(
        {
            try {
                RunConversion({"s", "0", "5", "1", "Fake"}, host, programs);
            } catch (const Error& e) {
                EXPECT_STREQ(e.what(), "s001.STP: cannot open the file");
                // Rethrowing lets EXPECT_THROW still see an Error after the message has been
                // checked.
                throw;
            }
        },
        Error);
    // The failing load throws before logging, so that file's caption is the last entry and no
    // later index is attempted.
    EXPECT_EQ(log.back(), "Saving file 001 of 5");
}

TEST(ConversionRun, UnknownProgramIsAnError) {
    Log log;
    RecordingHost host(log);
    ConversionRequest request;
    request.progId = "Nobody";
    EXPECT_THROW(RunConversion(request, host, ScanProgramRegistry{}), Error);
}

// Seven characters are the three index digits plus ".STP". "000.STP" leaves nothing, and "00.STP"
// is one character too short.
TEST(ConversionBaseName, DropsTheLastSevenCharacters) {
    EXPECT_EQ(ConversionBaseName("/data/run/scan000.STP"), "/data/run/scan");
    EXPECT_EQ(ConversionBaseName("000.STP"), "");
    // Seven characters, not bytes: "é" is two bytes in UTF-8.
    EXPECT_EQ(ConversionBaseName("/d/a\xC3\xA9"
                                 "00.STP"),
              "/d/a");
    EXPECT_THAT([] { ConversionBaseName("00.STP"); },
                ::testing::ThrowsMessage<Error>(HasSubstr("'00.STP' is too short")));
}

// A ".stp" extension keeps its letter case in any mix. Any other ending, including a name with no
// dot, yields ".STP".
TEST(ConversionExtension, KeepsTheSeriesOwnLetterCase) {
    EXPECT_EQ(ConversionExtension("/d/scan000.STP"), ".STP");
    EXPECT_EQ(ConversionExtension("/d/scan000.stp"), ".stp");
    EXPECT_EQ(ConversionExtension("/d/scan000.Stp"), ".Stp");
    EXPECT_EQ(ConversionExtension("/d/scan000.dat"), ".STP");
    EXPECT_EQ(ConversionExtension("stp"), ".STP");
}

// The stand-in scan program and the command line on real files.
class ConvertSeries : public ::testing::Test {
protected:
    // Index 002 is left out on purpose, so a run reaching it hits a missing file while 003 exists.
    void SetUp() override {
        for (const char* index : {"000", "001", "003"}) {
            WriteStpFile(dir.file(std::string("scan") + index + ".STP"), SyntheticTowerScan(8, 1));
        }
    }
    // The export is the ".dat" written beside each .STP.
    bool Exported(const char* index) const {
        return std::filesystem::exists(dir.file(std::string("scan") + index + ".dat"));
    }
    TempFolder dir;
};

// 000 and 001 are exported and the caption for 002 is printed before its open fails. The command
// then returns 1 with the error prefixed by its name, keeps the earlier exports and never reaches
// 003.
TEST_F(ConvertSeries, MissingFileMidSeriesKeepsTheEarlierExports) {
    const std::vector<std::string> args = {dir.file("scan000.STP"), "--first", "000", "--last",
                                           "3"};
    std::ostringstream out, err;
    EXPECT_EQ(RunConvertCommand(args, out, err), 1);
    EXPECT_EQ(out.str(), "Saving file 000 of 3\nSaving file 001 of 3\nSaving file 002 of 3\n");
    EXPECT_EQ(err.str(), "tower-batch convert: Cannot open " + dir.file("scan002.STP") +
                             ": No such file or directory\n");
    EXPECT_TRUE(Exported("000"));
    EXPECT_TRUE(Exported("001"));
    EXPECT_FALSE(Exported("003"));
}

// Options may come in any order; step -1 counts from 001 down to 000.
TEST_F(ConvertSeries, CommandConvertsTheSeriesCountingDown) {
    const std::vector<std::string> args = {
        dir.file("scan001.STP"), "--last", "000", "--first", "001", "--step", "-1"};
    std::ostringstream out, err;
    EXPECT_EQ(RunConvertCommand(args, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), "Saving file 001 of 000\nSaving file 000 of 000\n");
    EXPECT_EQ(err.str(), "");
    EXPECT_TRUE(Exported("000"));
    EXPECT_TRUE(Exported("001"));
}

TEST_F(ConvertSeries, LowerCaseSeriesIsFound) {
    for (const char* index : {"000", "001"}) {
        WriteStpFile(dir.file(std::string("low") + index + ".stp"), SyntheticTowerScan(8, 1));
    }
    // Only --last is given, yet the run still reaches low001.stp through its lower-case extension.
    const std::vector<std::string> args = {dir.file("low000.stp"), "--last", "001"};
    std::ostringstream out, err;
    EXPECT_EQ(RunConvertCommand(args, out, err), 0) << err.str();
    EXPECT_TRUE(std::filesystem::exists(dir.file("low001.dat")));
}

// Usage errors return 2 and write to err, while --help returns 0 and writes the usage to out.
TEST(ConvertCommand, UsageErrorsAndHelp) {
    const std::pair<std::vector<std::string>, std::string> usage[] = {
        {{}, "no .STP file given"},
        {{"a000.STP", "--last"}, "--last needs a value"},
        {{"a000.STP", "--flatten"}, "unknown option '--flatten'"},
        {{"a000.STP", "b000.STP"}, "more than one file given"},
    };
    for (const auto& [args, message] : usage) {
        std::ostringstream out, err;
        EXPECT_EQ(RunConvertCommand(args, out, err), 2) << message;
        EXPECT_THAT(err.str(), HasSubstr(message));
    }
    std::ostringstream out, err;
    const std::vector<std::string> help = {"--help"};
    EXPECT_EQ(RunConvertCommand(help, out, err), 0);
    EXPECT_THAT(out.str(), HasSubstr("Usage: tower-batch convert FILE.STP"));
}

}  // namespace
}  // namespace tower
