// Files cut short: a session cut in the middle is refused before anything is
// written, and a truncated .STP file stops the conversion without touching
// the exports made before it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
using testing::FolderEntries;
using ::testing::HasSubstr;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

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

}  // namespace
}  // namespace tower
