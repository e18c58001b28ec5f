// Session files as text: what the writer puts down, read back from text and
// from a file alike, and where the reader's messages point.
#include "io/session_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/error.h"
#include "support/temp_folder.h"

namespace tower {
namespace {

// One image entry as a long run records it, with every kind of field.
SessionImage FullImage(double index) {
    SessionImage image;
    image.index = index;
    image.selections = {{Ask::ReferenceLine, {20.25, 70, 186, 236}},
                        {Ask::LowArea, {20, 20, 80, 70, 176, 186, 236, 236}},
                        {Ask::TowerBox, {90, 90, 166, 166}},
                        {Ask::TowerBoxAgain, {114, 116, 142.5, 140}},
                        {Ask::RoughnessClick, {30, 180}}};
    return image;
}

Session TwoRuns() {
    Session session;
    session.results = "r\"esults.dat";
    SessionRun& first = session.runs.emplace_back();
    first.input = "series/img000.dat";
    first.settings.alignRows = true;
    first.end = RecordedEnd::Completed;
    SessionImage zero = FullImage(0);
    zero.selections.erase(Ask::RoughnessClick);
    zero.selections.set(Ask::RoughnessArea, std::vector<double>{30, 180, 60.125, 200});
    zero.corner = "Top Left";
    zero.settings.SaveFlattenData = true;
    zero.layout = HeaderLayout::PicoScan50;
    zero.reference = {2.5e-7, 0.125};
    first.images.push_back(zero);
    SessionImage skipped;
    skipped.index = 1;
    skipped.skip = true;
    first.images.push_back(skipped);
    SessionRun& second = session.runs.emplace_back();
    second.input = "/data/other/img000.dat";
    second.canvas = {129, 129};
    second.inherited = {30, 20.5, "Top Left", {2.5e-7, 0.125}};
    second.end = RecordedEnd::Failed;
    second.images.push_back(FullImage(2));
    session.runs.emplace_back().input = "a run that failed on its first image";
    return session;
}

TEST(SessionText, ReadsBackTheSameFromTextAndFileWithEachEntryOnOneLine) {
    const Session session = TwoRuns();
    const std::string text = SessionText(session);
    EXPECT_EQ(ParseSession(text, "s.json"), session);
    const test::TempFolder folder;
    const std::string path = folder.file("s.session.json");
    test::WriteFile(path, text);
    EXPECT_EQ(ReadSession(path), session);

    // Three entries in all, each a line of its own.
    std::size_t entries = 0;
    for (std::size_t at = 0; (at = text.find("\n        {\"index\": ", at)) != std::string::npos;
         ++at)
        ++entries;
    EXPECT_EQ(entries, 3u) << text;
    EXPECT_NE(text.find("{\"index\": 2, \"skip\": false, \"lines\": [20.25, 70, 186, 236], "
                        "\"lowAreas\": [[20, 20, 80, 70], [176, 186, 236, 236]], "),
              std::string::npos)
        << text;
}

// The window rewrites its record after every image, so a run over a long
// series must stay readable: a million entries as the writer puts them fit
// within the size a session file may have.
TEST(SessionText, AMillionEntriesStayWithinTheSizeASessionMayHave) {
    Session session;
    SessionRun& run = session.runs.emplace_back();
    const std::size_t empty = SessionText(session).size();
    for (int i = 0; i < 1000; ++i) run.images.push_back(FullImage(999000 + i));
    const double perEntry = static_cast<double>(SessionText(session).size() - empty) / 1000;
    EXPECT_LT(perEntry * 1e6, static_cast<double>(kMaxSessionFileSize));
}

// Faults inside the image entries are found while the file is parsed, but
// told in the order the fields are read: the file's format and the run's
// own fields before its images.
TEST(SessionText, FaultsNameTheirFieldInReadingOrder) {
    const std::string entry = R"({"index": 0, "skip": false, "lines": [20, 70, 186, 236]})";
    const std::string badEntry = R"({"index": 3, "lines": [20, 70]})";
    auto file = [](const std::string& version, const std::string& runs) {
        return R"({"format": "tower-session", "version": )" + version + R"(, "runs": [)" + runs +
               "]}";
    };
    auto run = [](const std::string& images, const std::string& canvas = "[257, 257]") {
        return R"({"input": "img000.dat", "canvas": )" + canvas +
               R"(, "settings": {"ImageResolution": "256", "IndexStart": "0", "IndexEnd": "9",
                  "IndexStep": "1", "PicoScanVersion": "4.19", "PreTiltedYesNo": false,
                  "PreFlattenYesNo": false, "SaveTiltedData": false, "SaveFlattenData": false},
                  "images": [)" +
               images + "]}";
    };
    const struct {
        const char* name;
        std::string text;
        std::string says;
    } cases[] = {
        {"entry of the second run", file("2", run(entry) + "," + run(entry + "," + badEntry)),
         "s.json: runs[1].image 3.lines: expected a list of 4 numbers"},
        {"entry that is no object", file("2", run(entry + ", 5")),
         "s.json: runs[0].images[1]: expected an object"},
        {"entry that is a list", file("2", run("[" + entry + "]")),
         "s.json: runs[0].images[0]: expected an object"},
        {"format 1 entry",
         R"({"format": "tower-session", "version": 1, "input": "img000.dat", "canvas": [257, 257],
             "settings": {"ImageResolution": "256", "IndexStart": "0", "IndexEnd": "0",
             "IndexStep": "1", "PicoScanVersion": "4.19", "PreTiltedYesNo": false,
             "PreFlattenYesNo": false, "SaveTiltedData": false, "SaveFlattenData": false},
             "images": [)" +
             badEntry + "]}",
         "s.json: image 3.lines: expected a list of 4 numbers"},
        {"version before entries", file("3", run(badEntry)), "s.json: version: version 3"},
        {"canvas before entries", file("2", run(badEntry, "[0, 257]")), "s.json: runs[0].canvas: "},
        {"syntax after a faulty entry", file("2", run(badEntry)) + ",", "s.json: not valid JSON: "},
        {"key twice in an entry", file("2", run(R"({"index": 0, "skip": false, "skip": true})")),
         "s.json: the key \"skip\" appears twice in an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ParseSession(c.text, "s.json");
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(c.says)) << e.what();
        }
    }
}

}  // namespace
}  // namespace tower
