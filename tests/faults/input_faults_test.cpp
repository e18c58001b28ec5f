// Files cut short: a session cut in the middle is refused before anything is
// written, and a truncated .STP file stops the conversion without touching
// the exports made before it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "convert/convert_command.h"
#include "convert/stand_in_scan_program.h"
#include "convert/stp_file.h"
#include "core/error.h"
#include "fault_support.h"
#include "io/session_file.h"
#include "testdata/stp_writer.h"

namespace tower {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using test::FolderEntries;
using ::testing::HasSubstr;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// Cut at every byte before its closing brace, a session is never taken for a
// shorter one: each cut is an Error naming the file, and a replay, which
// reads the session before it writes the results header, writes nothing.
TEST(SessionFault, SessionCutAnywhereIsRefusedNamingTheFile) {
    const std::string whole = ReadFile(TOWER_SOURCE_DIR "/tests/replay/sample/session.json");
    ASSERT_EQ(ParseSession(whole, "whole").runs.at(0).images.size(), 3u);
    const std::size_t closing = whole.find_last_of('}');
    for (std::size_t cut = 0; cut <= closing; ++cut) {
        try {
            ParseSession(whole.substr(0, cut), "cut.json");
            ADD_FAILURE() << "a session cut after " << cut << " bytes was accepted";
        } catch (const Error& e) {
            if (!std::string_view(e.what()).starts_with("cut.json: "))
                ADD_FAILURE() << "cut after " << cut << ": " << e.what();
        }
    }

    const TempFolder folder;
    const std::string path = folder.file("session.json");
    WriteFile(path, whole.substr(0, whole.size() / 2));
    EXPECT_THAT([&] { ReadSession(path); },
                ::testing::ThrowsMessage<Error>(HasSubstr(path + ": not valid JSON")));
    EXPECT_THAT(FolderEntries(folder.path()), ElementsAre("session.json"));
}

// A series whose middle .STP file is cut short, in its data or in its header:
// the conversion stops there naming the file; the export made before it stays
// byte for byte, and an older export of the cut file is left as it was.
TEST(ConversionFault, TruncatedStpStopsTheSeriesKeepingEarlierExports) {
    const struct {
        const char* name;
        std::size_t keep;  // bytes of scan001.STP left
        const char* reason;
    } cases[] = {{"in the data", 0, "truncated"}, {"in the header", 60, "Data_section"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        for (const char* index : {"000", "001", "002"})
            WriteStpFile(folder.file(std::string("scan") + index + ".STP"),
                         SyntheticTowerScan(16, 3));
        const std::string cutFile = folder.file("scan001.STP");
        const std::string bytes = ReadFile(cutFile);
        WriteFile(cutFile, bytes.substr(0, c.keep ? c.keep : bytes.size() - 101));
        const std::string oldExport = "an export from an earlier conversion\r\n";
        WriteFile(folder.file("scan001.dat"), oldExport);

        std::string expected000;
        StpImage image;
        std::string scratch;
        ReadStpFile(folder.file("scan000.STP"), scratch, image);
        FormatAsciiExport(image, expected000);

        const std::vector<std::string> args = {folder.file("scan000.STP"), "--last", "002"};
        std::ostringstream out, err;
        EXPECT_EQ(RunConvertCommand(args, out, err), 1);
        EXPECT_THAT(err.str(), AllOf(HasSubstr(cutFile + ": "), HasSubstr(c.reason)));
        EXPECT_EQ(ReadFile(folder.file("scan000.dat")), expected000);
        EXPECT_EQ(ReadFile(folder.file("scan001.dat")), oldExport);
        EXPECT_THAT(
            FolderEntries(folder.path()),
            ElementsAre("scan000.STP", "scan000.dat", "scan001.STP", "scan001.dat", "scan002.STP"));
    }
}

// Hostile files in the middle of a series: each stops the conversion at once
// with a message naming the file, before its export is written; nothing
// hangs, nothing aborts, and the export made before it stays.
TEST(ConversionFault, HostileStpFilesAreRefusedBeforeAnyExport) {
    const std::string normal = StpFileBytes(SyntheticTowerScan(4, 7));
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string bytes = normal;
        for (std::size_t at = bytes.find(from); at != std::string::npos;
             at = bytes.find(from, at + to.size()))
            bytes.replace(at, from.size(), to);
        return bytes;
    };
    const std::string longComment =
        "UK SOFT\r\ncomment       " + std::string(2 << 20, 'c') + normal.substr(9);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); },
         "(it is a folder)"},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); },
         "(it is a FIFO)"},
        {"side above the image limit",
         [&](const std::string& p) {
             WriteFile(p, edited("samples_x     4\r", "samples_x     8193\r"));
             const std::string bytes = ReadFile(p);
             WriteFile(p, edited("samples_x     4\r", "samples_x     8193\r")
                               .replace(bytes.find("samples_y     4\r"), 16,
                                        "samples_y     8193\r"));
         },
         "8193 x 8193 pixels, more than the 8192 x 8192"},
        {"NaN factor",
         [&](const std::string& p) { WriteFile(p, edited("z_v_to_angs   25", "z_v_to_angs   NaN")); },
         "z_v_to_angs is \"NaN\""},
        {"zero servo range",
         [&](const std::string& p) {
             WriteFile(p, edited("servo_range   0.5", "servo_range   0"));
         },
         "servo_range is \"0\""},
        {"negative scan size",
         [&](const std::string& p) {
             WriteFile(p, edited("length_x      10000", "length_x      -1E4"));
         },
         "length_x is \"-1E4\", not a finite positive number"},
        {"value line too long for the reader",
         [&](const std::string& p) {
             WriteFile(p, edited("z_v_to_angs   25", "z_v_to_angs   25 " + std::string(5000, 'x')));
         },
         "line 11 of the export"},
        {"header line too long for the reader", [&](const std::string& p) { WriteFile(p, longComment); },
         "comment would make line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        for (const char* index : {"000", "002"})
            WriteFile(folder.file(std::string("scan") + index + ".STP"), normal);
        const std::string hostile = folder.file("scan001.STP");
        c.make(hostile);

        const std::vector<std::string> args = {folder.file("scan000.STP"), "--last", "002"};
        std::ostringstream out, err;
        EXPECT_EQ(RunConvertCommand(args, out, err), 1);
        const std::string message = err.str();
        EXPECT_THAT(message, AllOf(HasSubstr(hostile), HasSubstr(c.reason)));
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_THAT(FolderEntries(folder.path()),
                    ElementsAre("scan000.STP", "scan000.dat", "scan001.STP", "scan002.STP"));
    }
}

}  // namespace
}  // namespace tower
