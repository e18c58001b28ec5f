/*
 * Tests WriteFileAtomically and FileWriter against real files in a TempFolder. A complete write
 * must replace an existing file. A writer callback that throws must leave the old content in
 * place. A missing folder or a full device must surface as an Error whose message names the path
 * and carries the system's error text. After each atomic write the folder listing is checked, so
 * no side file may remain beside the target.
 */
#include "io/atomic_file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/error.h"
#include "support/temp_folder.h"

namespace tower {
namespace {

using ::testing::ElementsAre;
using test::FolderEntries;
using ::testing::HasSubstr;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

TEST(AtomicFile, ReplacesTheFileAndLeavesNoTemporary) {
    TempFolder dir;
    const std::string path = dir.file("out.txt");
    WriteFile(path, "<svg>old content that is longer</svg>");
    // More than one buffer's worth, in pieces of mixed size.
    std::string expected;
    // Every piece handed to the FileWriter is also appended to expected, so the file must match
    // byte for byte, including the CR LF and comma separators mixed in every seventh item.
    WriteFileAtomically(path, {FileKind::Picture}, [&expected](FileWriter& out) {
        for (int i = 0; i < 50000; ++i) {
            const std::string piece = std::to_string(i) + (i % 7 == 0 ? "\r\n" : ",");
            out.write(piece);
            expected += piece;
        }
        const std::string big(600 * 1024, 'x');  // larger than the buffer
        out.write(big);
        expected += big;
    });
    EXPECT_EQ(ReadFile(path), expected);
    // Only out.txt may remain: whatever the write used on the way must be gone once it succeeds.
    EXPECT_THAT(FolderEntries(dir.path()), ElementsAre("out.txt"));
}

TEST(AtomicFile, FailureInsideTheWriterKeepsTheOldFile) {
    TempFolder dir;
    const std::string path = dir.file("out.txt");
    WriteFile(path, "<svg>old</svg>");
    EXPECT_THROW(WriteFileAtomically(path, {FileKind::Picture},
                                     [](FileWriter& out) {
                                         out.write("new");
                                         // The throw comes after a partial write; it must reach
                                         // the caller as Error and leave the previous bytes
                                         // untouched.
                                         throw Error("stopped half way");
                                     }),
                 Error);
    EXPECT_EQ(ReadFile(path), "<svg>old</svg>");
    EXPECT_THAT(FolderEntries(dir.path()), ElementsAre("out.txt"));
}

TEST(AtomicFile, MissingFolderIsAnErrorNamingThePath) {
    TempFolder dir;
    const std::string path = dir.file("no-such-folder/out.txt");
    try {
        WriteFileAtomically(path, {FileKind::Picture}, [](FileWriter& out) { out.write("x"); });
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), HasSubstr(path));
        EXPECT_THAT(e.what(), HasSubstr("No such file or directory"));
    }
    // The failed write must not leave anything behind in the existing parent folder either.
    EXPECT_TRUE(FolderEntries(dir.path()).empty());
}

TEST(AtomicFile, FullDiskIsReported) {
    // Every write to /dev/full fails with "No space left on device"; the test expects the short
    // write below to pass and the error to appear at flush.
    const int fd = ::open("/dev/full", O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    FileWriter writer(fd, "results.dat");
    writer.write("some text");
    try {
        writer.flush();
        FAIL() << "no error";
    } catch (const Error& e) {
        // The message must quote the name given to the FileWriter, since the descriptor alone
        // carries no path.
        EXPECT_THAT(e.what(), HasSubstr("results.dat"));
        EXPECT_THAT(e.what(), HasSubstr("No space left on device"));
    }
    ::close(fd);
}

}  // namespace
}  // namespace tower
