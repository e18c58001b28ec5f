// Files the program writes: what an existing path may be, what a write keeps
// of the file it replaces, where its temporaries go, and the lock that keeps
// two runs off one results file.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "core/error.h"
#include "io/atomic_file.h"
#include "io/file_checks.h"
#include "io/results_file.h"
#include "io/results_lock.h"
#include "support/temp_folder.h"

namespace tower {
namespace {

namespace fs = std::filesystem;
using test::FolderEntries;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// lstat reports a link as a link, not as the file it names, so a replaced link would show as a
// changed mode. A failed lstat is recorded as a test failure, but the zeroed mode is still
// returned.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

// Only the file number is set; every other column keeps its default.
ResultsRow RowOf(double index) {
    ResultsRow row;
    row.fileNumber = index;
    return row;
}

// Every way the program writes a file, by name.
struct Writer {
    const char* name;
    std::function<void(const std::string&)> write;
};
// Each entry takes the path to write. The tests that loop over this table expect the same refusal
// from all four, so even taking a lock on an unsuitable path is refused like a write.
const Writer kWriters[] = {
    {"whole file", [](const std::string& p) { WriteWholeFile(p, {FileKind::Picture}, "<svg/>\n"); }},
    {"results header", [](const std::string& p) { WriteResultsHeader(p); }},
    {"results row", [](const std::string& p) { AppendResultsRow(p, RowOf(1)); }},
    {"results lock", [](const std::string& p) { ResultsLock lock(p); }},
};

// An existing path that is not a regular file is never replaced, whoever
// writes it; a link to one is refused the same way.
TEST(OutputTarget, OnlyRegularFilesAreReplaced) {
    struct Target {
        const char* kind;
        std::function<void(const std::string&)> make;
        const char* says;
    };
    // The device is reached through a symlink, so the type must be judged on the file the link
    // names: the message names a character device, not a link.
    const Target targets[] = {
        {"folder", [](const std::string& p) { fs::create_directory(p); }, "(it is a folder)"},
        {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); },
         "(it is a FIFO)"},
        {"link to a device",
         [](const std::string& p) { fs::create_symlink("/dev/null", p); },
         "(it is a character device)"},
        {"socket",
         [](const std::string& p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // At most one byte less than sun_path is copied, so the zeroed last byte is always
             // left as the terminator.
             p.copy(address.sun_path, sizeof address.sun_path - 1);
             // bind creates the socket file on disk, and it stays after close, which is all the
             // test needs.
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         },
         "(it is a socket)"},
    };
    for (const Target& target : targets) {
        for (const Writer& writer : kWriters) {
            SCOPED_TRACE(std::string(target.kind) + ", " + writer.name);
            TempFolder dir;
            const std::string path = dir.file("r.dat");
            target.make(path);
            // The mode before and after must match and only r.dat may remain, so a refused write
            // leaves neither a changed file nor a stray temporary.
            const mode_t before = ModeOf(path);
            EXPECT_THAT([&] { writer.write(path); },
                        ::testing::ThrowsMessage<Error>(AllOf(
                            HasSubstr(path + " is not a regular file"), HasSubstr(target.says))));
            EXPECT_EQ(ModeOf(path), before);
            EXPECT_THAT(FolderEntries(dir.path()), ElementsAre("r.dat"));
        }
    }
}

TEST(OutputTarget, ReadOnlyFileIsRefusedAndKept) {
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempFolder dir;
        const std::string path = dir.file("r.dat");
        WriteFile(path, "kept");
        fs::permissions(path, fs::perms(0444));
        EXPECT_THAT([&] { writer.write(path); },
                    ::testing::ThrowsMessage<Error>(HasSubstr(path + " is read-only")));
        EXPECT_EQ(ReadFile(path), "kept");
        // Masking with 07777 drops the file-type bits, so only the permission bits are compared.
        EXPECT_EQ(ModeOf(path) & 07777, 0444u);
        EXPECT_THAT(FolderEntries(dir.path()), ElementsAre("r.dat"));
    }
}

TEST(OutputTarget, ReplacedFileKeepsItsPermissionBits) {
    // These include 0200, which is write-only for the owner; each mode must come back unchanged
    // after WriteResultsHeader replaces the file.
    for (const mode_t mode : {0600u, 0640u, 0664u, 0200u}) {
        TempFolder dir;
        const std::string path = dir.file("r.dat");
        WriteFile(path, std::string(kResultsHeader) + "\r\n");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        WriteResultsHeader(path);
        EXPECT_EQ(ModeOf(path) & 07777, mode);
    }
}

// A link is followed: the file it names gets the new content, the link stays.
TEST(OutputTarget, LinksAreFollowedAndStay) {
    // A relative link resolves from the link's own folder, an absolute one does not; both must
    // reach the same file.
    for (const bool relative : {true, false}) {
        TempFolder dir;
        fs::create_directory(dir.file("data"));
        const std::string target = dir.file("data/real.dat");
        WriteFile(target, "");
        const std::string link = dir.file("link.dat");
        fs::create_symlink(relative ? fs::path("data/real.dat") : fs::path(target), link);
        WriteResultsHeader(link);
        AppendResultsRow(link, RowOf(2));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ReadFile(target), std::string(kResultsHeader) + "\r\n" + ResultsRowText(RowOf(2)));
        // Only the original two entries may remain at the top of the folder.
        EXPECT_THAT(FolderEntries(dir.path()), UnorderedElementsAre("data", "link.dat"));
    }
}

// Temporaries have short hidden names: a final name at the system's limit
// still works, and nothing named shows in the folder while a file is written.
TEST(OutputTarget, TemporariesStayOutOfSightAndWithinTheNameLimit) {
    TempFolder dir;
    // 251 characters plus ".dat" make a 255-character name, the usual limit for one name. A
    // temporary made by adding to this name would pass the limit.
    const std::string longName = dir.file(std::string(255 - 4, 'r') + ".dat");
    WriteWholeFile(longName, {FileKind::Picture}, "x");
    EXPECT_EQ(ReadFile(longName), "x");

    TempFolder other;
    const std::string path = other.file("out.dat");
    WriteFileAtomically(path, {FileKind::Picture}, [&](FileWriter& out) {
        out.write("y");
        // Runs while the temporary exists: every entry in the folder at that moment must start
        // with a dot.
        for (const std::string& name : FolderEntries(other.path())) EXPECT_EQ(name.front(), '.') << name;
    });
    EXPECT_THAT(FolderEntries(other.path()), ElementsAre("out.dat"));
}

// A run ended by a signal, also one that cannot be caught, leaves no
// temporary behind and the old file whole.
TEST(OutputTarget, SignalDuringAWriteLeavesNoTemporary) {
    // SIGKILL cannot be caught, yet the same outcome is expected for it as for the two signals a
    // handler can see.
    for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        TempFolder dir;
        const std::string path = dir.file("out.dat");
        WriteFile(path, "<svg>old</svg>");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RemoveTemporariesOnSignals();
            WriteFileAtomically(path, {FileKind::Picture}, [&](FileWriter& out) {
                // One MiB is written and flushed, so data has reached the temporary before the
                // signal arrives.
                out.write(std::string(1 << 20, 'n'));
                out.flush();
                ::raise(signal);
            });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must end by the very signal it raised, not by a normal exit after cleaning up.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        EXPECT_EQ(ReadFile(path), "<svg>old</svg>");
        EXPECT_THAT(FolderEntries(dir.path()), ElementsAre("out.dat"));
    }
}

// A write past the process's file-size limit is an error naming the file and
// the limit, not a signal that ends the program.
TEST(OutputTarget, FileSizeLimitIsReportedAsSuch) {
    TempFolder dir;
    const std::string path = dir.file("big.dat");
    for (const bool append : {false, true}) {
        // In a child: the limit and the signal setting stay there.
        const auto writeBeyondTheLimit = [&] {
            RemoveTemporariesOnSignals();
            // Soft and hard limit of 4096 bytes. A write past RLIMIT_FSIZE raises SIGXFSZ, whose
            // default action ends the process; the test expects an Error instead.
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            try {
                if (append) {
                    // Header (212 characters plus CRLF, 214 bytes) and 3876 blanks make 4090
                    // bytes, 6 below the limit, so the appended row is what crosses it.
                    WriteFile(path, std::string(kResultsHeader) + "\r\n" + std::string(3876, ' '));
                    AppendResultsRow(path, RowOf(1));
                } else {
                    WriteWholeFile(path, {FileKind::Picture}, std::string(10000, 'x'));
                }
            } catch (const Error& e) {
                const std::string message = e.what();
                const bool named = message.find(path) != std::string::npos &&
                                   message.find("file-size limit") != std::string::npos;
                if (!named) std::fprintf(stderr, "%s\n", message.c_str());
                ::_exit(named ? 7 : 1);
            }
            ::_exit(0);
        };
        // EXPECT_EXIT runs the lambda in a death-test child, so the limit never reaches this
        // process.
        EXPECT_EXIT(writeBeyondTheLimit(), ::testing::ExitedWithCode(7), "");
    }
    // After both runs the file may be absent or at most 4096 bytes long, but never over the limit.
    EXPECT_FALSE(fs::exists(path) && fs::file_size(path) > 4096);
}

TEST(ResultsLock, OneRunPerResultsFile) {
    TempFolder dir;
    const std::string path = dir.file("r.dat");
    {
        // Locking a missing path creates it; a second lock on the same path while the first is
        // held is refused.
        ResultsLock first(path);  // creates the missing file to lock it
        EXPECT_TRUE(fs::exists(path));
        EXPECT_THAT([&] { ResultsLock second(path); },
                    ::testing::ThrowsMessage<Error>(HasSubstr(path + " is in use by another run")));
        // The header goes in whole and takes the lock with it.
        WriteResultsHeader(path, first);
        EXPECT_THAT([&] { WriteResultsHeader(path); }, ::testing::Throws<Error>());
        EXPECT_THAT([&] { ResultsLock second(path); }, ::testing::Throws<Error>());
        EXPECT_EQ(ReadFile(path), std::string(kResultsHeader) + "\r\n");
    }
    // first was destroyed with its scope, so the lock is free again.
    ResultsLock again(path);  // released at the end of the run
    EXPECT_TRUE(again.held());
}

TEST(ResultsFile, ContinuingKeepsRowsAndRefusesOtherFiles) {
    const std::string header = std::string(kResultsHeader) + "\r\n";
    const std::string withRows = header + ResultsRowText(RowOf(0));
    struct Case {
        const char* name;
        std::optional<std::string> before;
        std::string after;
        bool refused;
    };
    // Missing and empty files get the header; a file with rows is left as it is. One whose first
    // line is not the header, or whose header is cut at 100 characters, is refused and left byte
    // for byte.
    const Case cases[] = {
        {"missing", std::nullopt, header, false},
        {"empty", "", header, false},
        {"with rows", withRows, withRows, false},
        {"an image", "z_v_to_angs 25\r\n", "z_v_to_angs 25\r\n", true},
        {"header cut", header.substr(0, 100), header.substr(0, 100), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string path = dir.file("r.dat");
        if (c.before) WriteFile(path, *c.before);
        if (c.refused) {
            EXPECT_THAT([&] { ContinueResultsFile(path); },
                        ::testing::ThrowsMessage<Error>(HasSubstr(path + " is not a results file")));
        } else {
            ContinueResultsFile(path);
        }
        EXPECT_EQ(ReadFile(path), c.after);
    }
}

// Cases cover a symlink, a hard link and a spelling through "sub/..", which all name one file. The
// new.dat pair exists on neither side, so it must be judged by path alone; sub/new.dat is a
// different folder.
TEST(SameFile, LinksAndSpellingsOfOnePath) {
    TempFolder dir;
    const std::string file = dir.file("img001.dat");
    WriteFile(file, "x");
    fs::create_symlink(file, dir.file("link.dat"));
    fs::create_hard_link(file, dir.file("hard.dat"));
    fs::create_directory(dir.file("sub"));
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {file, file, true},
        {file, dir.file("sub/../img001.dat"), true},
        {file, dir.file("link.dat"), true},
        {file, dir.file("hard.dat"), true},
        {dir.file("new.dat"), dir.file("sub/../new.dat"), true},  // neither exists yet
        {file, dir.file("img002.dat"), false},
        {dir.file("new.dat"), dir.file("sub/new.dat"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " | " << c.b;
}

}  // namespace
}  // namespace tower
