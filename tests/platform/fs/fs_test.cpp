/*
 * Checks file functions that accept Windows-style paths on a POSIX host. hostPath turns relative
 * backslash paths into host paths, and the functions for sizes, opening and folders are called
 * with such paths as well as plain ones. The FsFiles tests use relative names, so each runs with a
 * temporary folder as its working folder. The program and temporary folders are tested apart, the
 * latter through TMPDIR.
 */
#include "platform/fs/fs.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = plat::fs;

namespace {

TEST(FsPaths, HostPathTable) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {".\\Param.ini", "./Param.ini"},
        {".\\a\\b.txt", "./a/b.txt"},
        {"a\\b", "a/b"},
        {"plain.ini", "plain.ini"},
        {"\\Param.ini", "./Param.ini"},      // root of the current drive: the working folder
        {"\\\\.\\E:", "\\\\.\\E:"},          // device names are left alone
        {"\\\\server\\share\\x", "\\\\server\\share\\x"},
        {"C:\\Reports\\x.txt", "C:\\Reports\\x.txt"},  // drive paths are the volume layer's
        {"e:", "e:"},
        {"/abs/host/path", "/abs/host/path"},
        {"./already/host", "./already/host"},
        {"mixed/sep\\arated", "mixed/sep/arated"},
    };
    // Relative paths get slashes, and a single leading backslash becomes a dot and a slash. Drive,
    // device and server paths must come back unchanged, backslashes included.
    for (const auto& c : cases) EXPECT_EQ(fs::hostPath(c.in), c.out) << c.in;
    EXPECT_TRUE(fs::isDrivePath("X:\\a"));
    EXPECT_TRUE(fs::isDrivePath("x:"));
    EXPECT_FALSE(fs::isDrivePath("1:"));
    EXPECT_FALSE(fs::isDrivePath(".\\a"));
}

class FsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = temp_.emplace().path().string();
        // The old working folder is noted before the move, because TearDown must go back there
        // before it deletes the temporary one.
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(cwd), 0);
        temp_.reset();
    }
    std::optional<txktest::TempFolder> temp_;
    std::string dir;
    char cwd[4096];
};

TEST_F(FsFiles, SizesAndOpening) {
    { std::ofstream("five.bin") << "12345"; }
    mkdir("folder", 0755);
    EXPECT_EQ(fs::fileSize(".\\five.bin"), std::optional<uint64_t>(5));
    EXPECT_EQ(fs::fileSize("five.bin"), std::optional<uint64_t>(5));
    EXPECT_FALSE(fs::fileSize("missing.bin"));
    // A folder gives no size, just like a missing file.
    EXPECT_FALSE(fs::fileSize("folder"));
    EXPECT_TRUE(fs::opensAsFile(".\\five.bin"));
    EXPECT_FALSE(fs::opensAsFile(".\\folder"));     // a folder never opens as a file
    EXPECT_FALSE(fs::opensAsFile("missing.bin"));
    EXPECT_FALSE(fs::opensAsFile(""));
    EXPECT_TRUE(fs::exists("folder"));
    EXPECT_TRUE(fs::exists("five.bin"));
    EXPECT_FALSE(fs::exists("missing.bin"));
    EXPECT_TRUE(fs::isDirectory(".\\folder"));
    EXPECT_FALSE(fs::isDirectory("five.bin"));
}

TEST_F(FsFiles, LargeFileSizeIs64Bit) {
    int fd = ::open("big.img", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // The shift is done in 64 bits, as it would overflow an int. Cut to 32 bits, the size
    // 5368709127 would read as 1073741831.
    const off_t size = (off_t{5} << 30) + 7;  // 5 GB + 7, sparse
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    EXPECT_EQ(fs::fileSize("big.img"), std::optional<uint64_t>(static_cast<uint64_t>(size)));
}

TEST_F(FsFiles, MakeDirectory) {
    EXPECT_TRUE(fs::makeDirectory(".\\Eject", 0700));
    struct stat st {};
    ASSERT_EQ(stat("Eject", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // No bits for group or others may be set. The umask can only take bits away, so the check does
    // not depend on it.
    EXPECT_EQ(st.st_mode & 0077, 0u);
    EXPECT_TRUE(fs::makeDirectory("Eject"));           // already a folder
    EXPECT_FALSE(fs::makeDirectory("a\\b\\c"));        // parents are not made
    { std::ofstream("file") << "x"; }
    EXPECT_FALSE(fs::makeDirectory("file"));
}

TEST(FsFolders, ProgramAndTemp) {
    std::string prog = fs::programFolder();
    ASSERT_FALSE(prog.empty());
    EXPECT_EQ(prog.front(), '/');
    // With no slash at the end, a file can be named by adding a slash and its name, as is done
    // below.
    EXPECT_NE(prog.back(), '/');
    EXPECT_TRUE(fs::isDirectory(prog));
    // Holds only while the test program is built under the name test_plat_fs.
    EXPECT_TRUE(fs::opensAsFile(prog + "/test_plat_fs"));

    const char* old = getenv("TMPDIR");
    // Copied because the setenv calls below may invalidate the pointer from getenv.
    std::string saved = old ? old : "";
    // The slash at the end must be dropped. An empty TMPDIR, tried next, counts as unset and gives
    // /tmp.
    setenv("TMPDIR", "/var/tmp/", 1);
    EXPECT_EQ(fs::tempFolder(), "/var/tmp");
    setenv("TMPDIR", "", 1);
    EXPECT_EQ(fs::tempFolder(), "/tmp");
    unsetenv("TMPDIR");
    EXPECT_EQ(fs::tempFolder(), "/tmp");
    // If TMPDIR was not set before, the unsetenv above has already restored that state.
    if (old) setenv("TMPDIR", saved.c_str(), 1);
}

}  // namespace
