// .STP reading and the stand-in scan program's export, checked by reading the
// export back with the analysis' image reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "convert/automation.h"
#include "convert/stand_in_scan_program.h"
#include "convert/stp_file.h"
#include "core/error.h"
#include "io/image_reader.h"
#include "support/temp_folder.h"
#include "testdata/stp_writer.h"

namespace tower {
namespace {

using test::TempFolder;
using test::WriteFile;

// Exports `stpPath` with the stand-in and reads the export back.
HeightMatrix ExportAndRead(const std::string& stpPath, int n, ImageInfo& info) {
    // Calls load, export and save in the same order as the conversion loop, then reads the result
    // back as an n x n image.
    auto program = CreateScanProgram("Morvane v4");
    program->LoadDataFile(stpPath);
    program->SPasciifile();
    program->SaveData();
    ReaderCarry carry;
    HeightMatrix heights;
    info = ReadImage(AsciiExportPath(stpPath), n, HeaderLayout::PicoScan419, carry, heights);
    return heights;
}

void ExpectHeightsOf(const HeightMatrix& heights, const StpScan& scan, const StpBuffer& topo) {
    const int n = topo.samplesX;
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            const double raw = topo.values[static_cast<std::size_t>(row) * n + col];
            // ASSERT stops the helper at the first mismatch instead of reporting every cell.
            ASSERT_DOUBLE_EQ(heights(col, row),
                             raw * scan.zVoltsToAngstrom * topo.servoRange / 32768)
                << "col " << col << " row " << row;
        }
    }
}

TEST(StpExport, FourByFourReadsBackAsTheStpHeightsInFileOrder) {
    TempFolder dir;
    StpScan scan;
    scan.zVoltsToAngstrom = 37.5;
    StpBuffer topo;
    topo.samplesX = topo.samplesY = 4;
    topo.lengthX = 2500;
    topo.servoRange = 0.75;
    // Distinct values, including both ends of the 16-bit range.
    topo.values = {0, 1, 2, 3, 100, 200, 300, 4096, 65535, 32768, 32767, 5, 7, 11, 13, 17};
    scan.buffers = {topo};
    const std::string path = dir.file("scan000.STP");
    WriteStpFile(path, scan);

    ImageInfo info{};
    const HeightMatrix heights = ExportAndRead(path, 4, info);
    ExpectHeightsOf(heights, scan, topo);
    EXPECT_EQ(info.scanSize, 2500);
    // 2500 across 4 samples gives 625 per pixel.
    EXPECT_EQ(info.pixelSize, 625);
    // The row of 65535 is the highest point.
    EXPECT_DOUBLE_EQ(info.inputMaximum, 65535 * 37.5 * 0.75 / 32768);
}

TEST(StpExport, TopographyBufferAfterAnotherChannelReadsBack256) {
    TempFolder dir;
    // The first buffer is another channel, so the export must pick buffers[1]. The lower-case
    // ".stp" name must still become ".dat".
    const StpScan scan = SyntheticTowerScan(256, 7, /*currentBufferFirst=*/true);
    ASSERT_EQ(scan.buffers.size(), 2u);
    const std::string path = dir.file("tower012.stp");
    WriteStpFile(path, scan);

    ImageInfo info{};
    const HeightMatrix heights = ExportAndRead(path, 256, info);
    ExpectHeightsOf(heights, scan, scan.buffers[1]);
    EXPECT_EQ(info.scanSize, scan.buffers[1].lengthX);
    EXPECT_TRUE(std::filesystem::exists(dir.file("tower012.dat")));
}

TEST(StpExport, KeepsTheOtherHeaderKeysIn200HeaderLines) {
    StpImage image;
    ParseStp(StpFileBytes(SyntheticTowerScan(2, 1)), "a.STP", image);
    std::string text;
    FormatAsciiExport(image, text);
    // Header keys are padded to 14 characters: "software" plus six spaces.
    EXPECT_TRUE(text.starts_with("software      tower-make-stp\r\n"));
    EXPECT_NE(text.find("\r\nDate          03/14/2001\r\n"), std::string::npos);
    // 200 header lines and the four values, every line ended by CR LF.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 204);
    std::string lastFour;
    for (const uint16_t v : image.values) lastFour += std::to_string(v) + "\r\n";
    EXPECT_TRUE(text.ends_with("\r\n" + lastFour));
}

TEST(StpExport, ExportPathReplacesTheStpExtensionInAnyCase) {
    const std::pair<std::string, std::string> cases[] = {
        {"/d/scan000.STP", "/d/scan000.dat"},
        {"/d/scan000.stp", "/d/scan000.dat"},
        {"/d/scan000.sTp", "/d/scan000.dat"},
        {"/d/scan000.dat", "/d/scan000.dat.dat"},  // never the file it came from
        {"/d/scan000", "/d/scan000.dat"},
    };
    for (const auto& [stp, dat] : cases) EXPECT_EQ(AsciiExportPath(stp), dat) << stp;
}

// The bytes of a small file (a current channel, then topography) with the
// last `from` replaced by `to`.
std::string Edited(std::string_view from, std::string_view to) {
    std::string bytes = StpFileBytes(SyntheticTowerScan(4, 3, true));
    const std::size_t at = bytes.rfind(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    return bytes;
}

struct BadFile {
    const char* name;
    std::string bytes;
    const char* message;
};

// The scan with every CR LF of its header made a bare CR.
std::string CrOnly(std::string bytes) {
    const std::size_t header = bytes.find("Data_section");
    // Erasing the LF leaves at just past the CR, so the next search starts there. Without
    // "Data_section", header is npos and every CR LF is changed.
    for (std::size_t at = bytes.find("\r\n"); at < header; at = bytes.find("\r\n", at))
        bytes.erase(at + 1, 1);
    return bytes;
}

TEST(StpExport, BadFilesAreRefusedWithTheirReason) {
    const std::string good = StpFileBytes(SyntheticTowerScan(4, 3, true));
    const BadFile cases[] = {
        {"wsxm", "WSxM file copyright UAM\r\n" + good.substr(9), "not an .STP scan file"},
        {"step", "ISO-10303-21;\r\nHEADER;\r\n", "not an .STP scan file"},
        {"empty", "", "not an .STP scan file"},
        {"no data section", Edited("Data_section  \r\n", "Data_sect\r\n"), "no \"Data_section\""},
        {"no z factor", Edited("z_v_to_angs ", "z_v_to_ang  "), "no value for z_v_to_angs"},
        {"no servo range", Edited("servo_range ", "servo_rang  "),
         "no value for servo_range in buffer 2"},
        {"empty length", Edited("length_x      10000", "length_x      "), "no value for length_x"},
        {"no samples", Edited("samples_x     4", "samples       4"), "no value for samples_x"},
        {"fractional samples", Edited("samples_y     4", "samples_y     4.5"),
         "samples_y is \"4.5\", not a whole number"},
        {"not square", StpFileBytes([] {
             StpScan s;
             s.buffers.push_back({1, 4, 2, 1, 1, 1, std::vector<uint16_t>(8)});
             return s;
         }()),
         "4 x 2 pixels; only square"},
        {"one point", StpFileBytes([] {
             StpScan s;
             s.buffers.push_back({1, 1, 1, 1, 1, 1, std::vector<uint16_t>(1)});
             return s;
         }()),
         "1 x 1 pixels, fewer than the 2 x 2 the analysis needs"},
        {"CR line ends", CrOnly(good), "uses CR line ends; this reader needs LF or CR LF"},
        {"no topography", Edited("source_mode   1\r\n", "source_mode   3\r\n"),
         "none of its 2 buffers is topography"},
        {"truncated", good.substr(0, good.size() - 1), "truncated: buffer 2 needs data up to byte"},
        {"first buffer truncated", good.substr(0, good.size() - 33), "truncated"},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        const std::string path = dir.file(std::string(c.name) + "000.STP");
        WriteFile(path, c.bytes);
        StandInScanProgram program;
        try {
            program.LoadDataFile(path);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Error& e) {
            const std::string message = e.what();
            // Every refusal must start with the file's path and contain the reason.
            EXPECT_TRUE(message.starts_with(path)) << c.name << ": " << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
        }
        // A failed load leaves no image, so the export must refuse too.
        EXPECT_THROW(program.SPasciifile(), Error) << c.name;
    }
}

TEST(StpExport, MissingFileIsAnErrorNamingIt) {
    TempFolder dir;
    StandInScanProgram program;
    const std::string path = dir.file("gone000.STP");
    try {
        program.LoadDataFile(path);
        FAIL() << "no error";
    } catch (const Error& e) {
        // Opening a missing file reports the path and the system's reason.
        EXPECT_NE(std::string(e.what()).find("Cannot open " + path + ": No such file"), std::string::npos)
            << e.what();
    }
}

TEST(StandInScanProgram, ExportAndSaveNeedALoadedImage) {
    TempFolder dir;
    StandInScanProgram program;
    EXPECT_THROW(program.SPasciifile(), Error);
    EXPECT_THROW(program.SaveData(), Error);

    const std::string good = dir.file("scan000.STP");
    WriteStpFile(good, SyntheticTowerScan(4, 1));
    program.LoadDataFile(good);
    // SaveData needs SPasciifile after the load, not the load alone.
    EXPECT_THROW(program.SaveData(), Error);  // SPasciifile not called yet
    program.SPasciifile();

    // A failed load forgets the earlier image: nothing is saved under its name.
    EXPECT_THROW(program.LoadDataFile(dir.file("scan001.STP")), Error);
    EXPECT_THROW(program.SaveData(), Error);
    // SPasciifile by itself writes no file; only SaveData would have written scan000.dat.
    EXPECT_FALSE(std::filesystem::exists(dir.file("scan000.dat")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("scan001.dat")));
}

TEST(ScanProgramRegistry, UnknownIdentifierIsAnError) {
    EXPECT_NE(CreateScanProgram("Morvane v4"), nullptr);
    try {
        // Identifiers must match exactly; the error quotes the unknown one.
        CreateScanProgram("Morvane v5");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "No scan program is registered as 'Morvane v5'");
    }
}

}  // namespace
}  // namespace tower
