// Every writer of the program replaces an existing file only when it is of
// the writer's own kind: a table of writers against files found under the
// name it was given, directly and through a symbolic link. Every file in the
// folder that is not the writer's to replace keeps its bytes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "convert/stand_in_scan_program.h"
#include "core/error.h"
#include "io/levelled_file.h"
#include "io/results_file.h"
#include "io/session_file.h"
#include "raster/pixel_canvas.h"
#include "raster/png_file.h"
#include "support/temp_folder.h"
#include "testdata/sample_series.h"
#include "testdata/stp_writer.h"

namespace tower {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;
using ::testing::HasSubstr;

// The header line with its CRLF ending, which begins the found "results" file ahead of a single
// row.
const std::string kHeaderLine = std::string(kResultsHeader) + "\r\n";

// The text SampleImageText gives for image 0 of a series built with n = 4; it is the content of
// the found "ASCII export".
std::string AsciiExportText() {
    SampleSeriesOptions options;
    options.n = 4;
    return SampleImageText(options, 0);
}

// What a path may hold before a writer comes to it.
struct Found {
    // The key that Writer::replaces lists and that each trace shows.
    const char* name;
    std::string bytes;
};
const std::vector<Found>& FoundFiles() {
    // Built once on first use and shared by both tests. The binary literal is split after \x7f so
    // that the hex escape does not swallow the E. Its explicit length of 7 keeps the bytes after
    // the NUL.
    static const std::vector<Found> found = {
        {"source file", "int main() { return 0; }\n"},
        {"dot-file", "export PATH=$HOME/bin:$PATH\n"},
        {"notes", "Tower series 4: measured on Tuesday\r\n"},
        {"binary", std::string("\x7f" "ELF\0\1\2", 7)},
        {"empty", ""},
        {"results", kHeaderLine + " 0 ,, 0 ,\r\n"},
        {"rows without header", ResultsRowText(ResultsRow{})},
        {"session", SessionText(Session{})},
        {"levelled 2 x 2", "1,2\r\n3,4\r\n"},
        {"levelled 3 x 3", "1,2,3\r\n4,5,6\r\n7,8,9\r\n"},
        {"ASCII export", AsciiExportText()},
        {"PNG", std::string("\x89PNG\r\n\x1a\n", 8) + "rest"},
        {"SVG", "<?xml version=\"1.0\"?>\n<svg width=\"1\"></svg>\n"},
    };
    // Every entry here is written to target.dat in turn, for each writer and with and without a
    // link.
    return found;
}

// A writer, and the found files it may replace.
struct Writer {
    const char* name;
    std::function<void(const std::string& path)> write;
    // Names of Found entries this writer must overwrite. Writing onto any other found file must
    // throw an Error and leave its bytes.
    std::set<std::string> replaces;
};

const std::vector<Writer>& Writers() {
    static const std::vector<Writer> writers = {
        {"results header (Save As, replay)",
         [](const std::string& p) { WriteResultsHeader(p); },
         {"empty", "results"}},
        {"results file continued",
         [](const std::string& p) { ContinueResultsFile(p); },
         {"empty", "results"}},
        {"results row", [](const std::string& p) { AppendResultsRow(p, ResultsRow{}); },
         {"empty", "results", "rows without header"}},
        {"levelled file of 2 x 2",
         [](const std::string& p) { WriteLevelledFile(p, HeightMatrix(2, 0.5)); },
         {"levelled 2 x 2"}},
        {"session record", [](const std::string& p) { WriteSession(p, Session{}); }, {"session"}},
        {"PNG picture", [](const std::string& p) { WritePng(p, PixelCanvas(2, 2)); },
         {"PNG", "SVG"}},
        {"ASCII export of a conversion",
         [](const std::string& p) {
             // The conversion names its export after the scan.
             const std::string scan = p.substr(0, p.size() - 4) + ".STP";
             // p ends in ".dat", so the scan is target.STP or link.STP. In the link case, the
             // export it is named after is the symlink itself.
             WriteStpFile(scan, SyntheticTowerScan(4, 1));
             StandInScanProgram program;
             program.LoadDataFile(scan);
             program.SPasciifile();
             program.SaveData();
         },
         {"ASCII export"}},
    };
    return writers;
}

// 7 writers times 13 found files, each both directly and through a link, gives 182 runs, each in a
// fresh folder.
TEST(OwnKind, WritersReplaceOnlyTheirOwnKindOfFile) {
    for (const Writer& writer : Writers()) {
        for (const Found& found : FoundFiles()) {
            for (const bool throughLink : {false, true}) {
                SCOPED_TRACE(std::string(writer.name) + " onto " + found.name +
                             (throughLink ? " through a link" : ""));
                TempFolder dir;
                // The found file, and others around it that no writer was given.
                const std::string target = dir.file("target.dat");
                WriteFile(target, found.bytes);
                WriteFile(dir.file("neighbour.dat"), "data of another program\n");
                // The link is relative, so the writer sees link.dat while the checks read
                // target.dat.
                const std::string given = throughLink ? dir.file("link.dat") : target;
                if (throughLink) fs::create_symlink("target.dat", given);
                // Snapshot of every other non-link entry before the write; this is neighbour.dat,
                // since the scan of the ASCII writer appears only during the write.
                std::map<std::string, std::string> before;
                for (const auto& entry : fs::directory_iterator(dir.path()))
                    if (entry.path() != target && !entry.is_symlink())
                        before[entry.path()] = ReadFile(entry.path());

                const bool own = writer.replaces.contains(found.name);
                try {
                    writer.write(given);
                    // A write that succeeds onto a file of another kind fails here; the new
                    // content is not checked.
                    EXPECT_TRUE(own) << "written";
                } catch (const Error& e) {
                    EXPECT_FALSE(own) << e.what();
                    // The refusal names the path the writer was given, the link rather than its
                    // target.
                    EXPECT_THAT(e.what(), HasSubstr(given + " is not a"));
                    EXPECT_EQ(ReadFile(target), found.bytes);
                }
                // A vanished file is reported, and its comparison then fails too.
                for (const auto& [path, bytes] : before) {
                    if (!fs::exists(path)) ADD_FAILURE() << path << " is gone";
                    EXPECT_EQ(ReadFile(path), bytes) << path;
                }
                // Whatever the outcome, the link must still be a link and not be replaced by a
                // regular file.
                EXPECT_TRUE(fs::is_symlink(given) || !throughLink);
            }
        }
    }
}

// The refusal says what the file holds, so the user sees why.
TEST(OwnKind, TheRefusalSaysWhatTheFileHolds) {
    // Each found file paired with the reason WriteResultsHeader must give. For notes, only the
    // opening words of the text are quoted.
    const std::pair<const char*, const char*> cases[] = {
        {"notes", "is not a results file (it holds text beginning \"Tower series 4: measured"},
        {"session", "is not a results file (it is a session file)"},
        {"ASCII export", "is not a results file (it is an ASCII export)"},
        {"binary", "is not a results file (it holds binary data)"},
        {"PNG", "is not a results file (it is a PNG picture)"},
    };
    for (const auto& [name, says] : cases) {
        SCOPED_TRACE(name);
        TempFolder dir;
        // Every case uses the name notes.txt, so the reason can come only from the content, not
        // the name.
        const std::string path = dir.file("notes.txt");
        for (const Found& found : FoundFiles())
            if (std::string(found.name) == name) WriteFile(path, found.bytes);
        EXPECT_THAT([&] { WriteResultsHeader(path); },
                    ::testing::ThrowsMessage<Error>(HasSubstr(path + " " + says)));
    }
}

}  // namespace
}  // namespace tower
