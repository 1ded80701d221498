/*
 * Drives the INI reader and writer with files of exact bytes in a folder made for each test, then
 * compares what the readers return or what the file holds afterwards. Fixed tables cover parsing,
 * number conversion and the text left by a write. Later tests add threads, a forked process, a
 * replaced write function and a memory mapping, to show that no update is lost, that a failed
 * write changes nothing and that a read follows the latest change. The write function is shared by
 * the whole process, so a test that sets it puts the default back with nullptr.
 */
#include "platform/ini/ini.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ini = plat::ini;

namespace {

// Reads in binary so that CR LF and junk bytes compare exactly; a file that cannot be opened gives
// an empty string.
std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Truncates and rewrites the same file instead of replacing it, so an existing file keeps its
// inode. The stream closes on return, so the text is there for the next read.
void put(const std::string& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

class IniTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = temp_.emplace().path().string();
    }
    void TearDown() override { temp_.reset(); }
    // Builds a path and creates nothing, so tests can also name files that must not exist.
    std::string file(const std::string& name) { return dir + "/" + name; }
    std::optional<txktest::TempFolder> temp_;
    std::string dir;
};

// Shared by the string and the integer table, so a changed line can affect both. "[main]" repeats
// "[Main]" in another case to show that the later section is not merged into the first, and
// "Empty" stands in two sections because the two readers treat an empty value differently.
const char* kSample =
    "; a comment line\r\n"
    "top=ignored outside any section\r\n"
    "[Main]\r\n"
    "Name = Value with blanks  \r\n"
    "Empty=\r\n"
    "Blank =   \r\n"
    "Quoted=\"  in quotes  \"\r\n"
    "Single='one'\r\n"
    "HalfQuote=\"open\r\n"
    "TwoPairs=\"a\" \"b\"\r\n"
    "Equals=a=b=c\r\n"
    "no equals sign here\r\n"
    "MixedCase=first\r\n"
    "mixedcase=second\r\n"
    "\tIndented\t=\ttabbed\t\r\n"
    "Long=0123456789\r\n"
    "[ Numbers ]\r\n"
    "Dec=1234\r\n"
    "Neg=-1\r\n"
    "Plus=+17\r\n"
    "Hex=0x1F\r\n"
    "HexUpper=0XfF\r\n"
    "HexBad=0xZZ\r\n"
    "Trail=42abc\r\n"
    "Junk=abc\r\n"
    "Empty=\r\n"
    "Big=4294967297\r\n"
    "NegHex=-0x10\r\n"
    "QuotedNum=\"12\"\r\n"
    "[main]\r\n"
    "Name=second section never read\r\n"
    "Only=in the second section\r\n";

// The size counts room for a terminator, as for a character buffer: size 5 turns "0123456789" into
// "0123", and sizes 1 and 0 both give an empty string.
struct StringCase {
    const char* section;
    const char* key;
    const char* fallback;
    std::size_t size;
    const char* expected;
};

TEST_F(IniTest, ReadStringTable) {
    std::string p = file("sample.ini");
    put(p, kSample);
    const StringCase cases[] = {
        {"Main", "Name", "d", 4096, "Value with blanks"},
        {"MAIN", "NAME", "d", 4096, "Value with blanks"},       // case of section and key
        {"main", "name", "d", 4096, "Value with blanks"},       // first section wins
        {"Main", "Empty", "d", 4096, ""},                       // present and empty
        {"Main", "Blank", "d", 4096, ""},
        {"Main", "Missing", "d", 4096, "d"},                    // missing key
        {"Nope", "Name", "fb", 4096, "fb"},                     // missing section
        {"Main", "Quoted", "d", 4096, "  in quotes  "},         // one pair of quotes removed
        {"Main", "Single", "d", 4096, "one"},
        {"Main", "HalfQuote", "d", 4096, "\"open"},
        {"Main", "TwoPairs", "d", 4096, "a\" \"b"},
        {"Main", "Equals", "d", 4096, "a=b=c"},                 // after the first "="
        {"Main", "no equals sign here", "d", 4096, "d"},        // line without "=" ignored
        {"Main", "MixedCase", "d", 4096, "first"},              // first key wins
        {"Main", "Indented", "d", 4096, "tabbed"},
        {"Main", "Long", "d", 5, "0123"},                       // cut to size - 1
        {"Main", "Long", "d", 1, ""},
        {"Main", "Long", "d", 0, ""},
        {"Main", "Missing", "fallback", 4, "fal"},              // the fallback is cut too
        {"Main", "Only", "d", 4096, "d"},                       // only the first [Main] counts
        {"Main", "top", "d", 4096, "d"},
        {"Numbers", "Dec", "d", 4096, "1234"},                  // "[ Numbers ]": blanks trimmed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini::readString(p, c.section, c.key, c.fallback, c.size), c.expected);
    }
    // Presence does not depend on the value: "Empty" and "Blank" count as keys though both read as
    // empty text, while a line without "=" is no key.
    EXPECT_TRUE(ini::hasKey(p, "main", "empty"));
    EXPECT_TRUE(ini::hasKey(p, "Main", "Blank"));
    EXPECT_FALSE(ini::hasKey(p, "Main", "Missing"));
    EXPECT_FALSE(ini::hasKey(p, "Main", "no equals sign here"));
}

// The fallback is wider than the result and is cut to 32 bits just as a value is, so -1 comes back
// as 0xFFFFFFFF.
struct IntCase {
    const char* key;
    int64_t fallback;
    uint32_t expected;
};

TEST_F(IniTest, ReadIntTable) {
    std::string p = file("sample.ini");
    put(p, kSample);
    // A value that is present but holds no number gives 0, not the fallback; just a missing or
    // empty value gives the fallback. "Big" is 2^32 + 1 and so wraps to 1, and "NegHex" is -16,
    // which wraps to 0xFFFFFFF0.
    const IntCase cases[] = {
        {"Dec", 7, 1234},
        {"Neg", 7, 0xFFFFFFFFu},          // negative wraps to 32 bits
        {"Plus", 7, 17},
        {"Hex", 7, 31},
        {"HexUpper", 7, 255},
        {"HexBad", 7, 0},
        {"Trail", 7, 42},                 // stops at the first non-digit
        {"Junk", 7, 0},                   // no number: 0
        {"Missing", 7, 7},                // missing: the fallback
        {"Missing", 0xBABBABE, 0xBABBABE},
        {"Missing", -1, 0xFFFFFFFFu},
        {"Empty", 9, 9},                  // an empty value reads like a missing one
        {"Big", 7, 1},                    // wraps modulo 2^32
        {"NegHex", 7, 0xFFFFFFF0u},
        {"QuotedNum", 7, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini::readInt(p, "numbers", c.key, c.fallback), c.expected);
    }
}

TEST_F(IniTest, LineEndingsAndByteOrderMark) {
    std::string lf = file("lf.ini"), bom = file("bom.ini"), nofinal = file("nofinal.ini");
    put(lf, "[S]\nA=1\nB = two \n");
    // The three bytes before "[S]" have to be skipped, or the header would not start its line and
    // the section would not be found.
    put(bom, "\xEF\xBB\xBF[S]\r\nA=1\r\n");
    // The last line counts even though no line break ends it.
    put(nofinal, "[S]\r\nA=last");
    EXPECT_EQ(ini::readString(lf, "S", "B", "x"), "two");
    EXPECT_EQ(ini::readInt(lf, "S", "A", 0), 1u);
    EXPECT_EQ(ini::readInt(bom, "S", "A", 0), 1u);
    EXPECT_EQ(ini::readString(nofinal, "S", "A", "x"), "last");
}

TEST_F(IniTest, MissingFolderAndJunk) {
    EXPECT_EQ(ini::readString(file("none.ini"), "S", "K", "fb"), "fb");
    EXPECT_EQ(ini::readInt(file("none.ini"), "S", "K", 5), 5u);
    EXPECT_FALSE(ini::hasKey(file("none.ini"), "S", "K"));
    // A folder given as the file reads as missing.
    ASSERT_EQ(mkdir(file("folder.ini").c_str(), 0755), 0);
    EXPECT_EQ(ini::readString(file("folder.ini"), "S", "K", "fb"), "fb");
    EXPECT_FALSE(ini::writeString(file("folder.ini"), "S", "K", "v"));
    // Binary junk: no crash, keys around it still found.
    std::string junk = "[S]\r\nA=1\r\n";
    // As 37 is odd, every 256 steps run through all byte values once, so the 4096 bytes hold line
    // breaks, brackets, equals signs and nulls sixteen times each. "A=1" stands before them, which
    // makes its value certain.
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 37 + 11) & 0xFF);
    junk += "\r\n[T]\r\nB=2\r\n";
    put(file("junk.ini"), junk);
    EXPECT_EQ(ini::readInt(file("junk.ini"), "S", "A", 0), 1u);
    (void)ini::readString(file("junk.ini"), "T", "B", "x");
    (void)ini::readString(file("junk.ini"), "\x01", "\x02", "x");
}

TEST_F(IniTest, SystemTextPaths) {
    // ".\" and "\" texts resolve relative to the working folder.
    char cwd[4096];
    // The working folder belongs to the whole process, so it is saved here and set back at the
    // end, before TearDown removes the folder the test moved into.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    put("rel.ini", "[S]\r\nK=v\r\n");
    mkdir("sub", 0755);
    put("sub/in.ini", "[S]\r\nK=w\r\n");
    EXPECT_EQ(ini::readString(".\\rel.ini", "S", "K", "x"), "v");
    EXPECT_EQ(ini::readString("rel.ini", "S", "K", "x"), "v");
    EXPECT_EQ(ini::readString(".\\sub\\in.ini", "S", "K", "x"), "w");
    // The write resolves the backslash text to the same file as the read does; the next line
    // proves it through the plain host path.
    EXPECT_TRUE(ini::writeString(".\\sub\\in.ini", "S", "K", "z"));
    EXPECT_EQ(ini::readString("sub/in.ini", "S", "K", "x"), "z");
    EXPECT_EQ(ini::readString("Q:\\rel.ini", "S", "K", "x"), "x");  // drive paths are no host paths
    ASSERT_EQ(chdir(cwd), 0);
}

// The texts before and after are whole files, so a case also fixes what a write must leave alone.
struct WriteCase {
    const char* name;
    const char* before;  // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

TEST_F(IniTest, WriteTable) {
    // Replacing keeps the indent and the key's spelling in the file, but everything after the key
    // is written anew: "x = 1 ; note" with key "X" and value "9" becomes "x=9", losing the blanks
    // and the note. A new key goes before the blank lines that end its section, and added lines
    // take the file's own line ending.
    const WriteCase cases[] = {
        {"new file", nullptr, "Customize Info", "Serial Number", "0x5",
         "[Customize Info]\r\nSerial Number=0x5\r\n"},
        {"replace keeps others", "; c\r\n[A]\r\nx = 1 ; note\r\ny=2\r\n\r\n[B]\r\nz=3\r\n", "a", "X", "9",
         "; c\r\n[A]\r\nx=9\r\ny=2\r\n\r\n[B]\r\nz=3\r\n"},
        {"new key goes after the last line of the section", "[A]\r\nx=1\r\n\r\n[B]\r\nz=3\r\n", "A", "n", "v",
         "[A]\r\nx=1\r\nn=v\r\n\r\n[B]\r\nz=3\r\n"},
        {"new section at the end", "[A]\r\nx=1\r\n", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        {"no final line break", "[A]\r\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        {"LF file stays LF", "[A]\nx=1\n", "A", "y", "2", "[A]\nx=1\ny=2\n"},
        {"BOM kept", "\xEF\xBB\xBF[A]\r\nx=1\r\n", "A", "x", "2", "\xEF\xBB\xBF[A]\r\nx=2\r\n"},
        {"indent kept", "[A]\r\n  Key = old\r\n", "A", "key", "new", "[A]\r\n  Key=new\r\n"},
        {"empty value", "[A]\r\nx=1\r\n", "A", "x", "", "[A]\r\nx=\r\n"},
        {"junk bytes kept", "[A]\r\n\x01\x02\xFF\r\nx=1\r\n", "A", "x", "2", "[A]\r\n\x01\x02\xFF\r\nx=2\r\n"},
        {"first of two sections", "[A]\r\nx=1\r\n[a]\r\nx=2\r\n", "A", "x", "3", "[A]\r\nx=3\r\n[a]\r\nx=2\r\n"},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file, w0.ini, w1.ini and so on, so the case without a file really
        // starts with none.
        std::string p = file("w" + std::to_string(i++) + ".ini");
        if (c.before) put(p, c.before);
        EXPECT_TRUE(ini::writeString(p, c.section, c.key, c.value));
        EXPECT_EQ(slurp(p), c.after);
        // Reading the value back shows that writer and reader pick the same section and key, even
        // where the name occurs twice.
        EXPECT_EQ(ini::readString(p, c.section, c.key, "?"), c.value);
    }
}

TEST_F(IniTest, WriteFailuresAndNoFolderCreated) {
    EXPECT_FALSE(ini::writeString(file("nofolder/x.ini"), "S", "K", "v"));
    struct stat st {};
    // The failed write must not have made the missing folder on its way.
    EXPECT_NE(stat(file("nofolder").c_str(), &st), 0);
    // Empty names, a line break in the value and "=" in the key are refused, since the written
    // line would not read back as the same section, key and value.
    EXPECT_FALSE(ini::writeString(file("x.ini"), "S", "", "v"));
    EXPECT_FALSE(ini::writeString(file("x.ini"), "", "K", "v"));
    EXPECT_FALSE(ini::writeString(file("x.ini"), "S", "K", "two\nlines"));
    EXPECT_FALSE(ini::writeString(file("x.ini"), "S", "K=", "v"));
    // Root may write into a folder whatever its mode, so this check would fail for that user.
    if (geteuid() != 0) {
        mkdir(file("ro").c_str(), 0555);
        EXPECT_FALSE(ini::writeString(file("ro/x.ini"), "S", "K", "v"));
    }
    // No temporary files are left behind.
    put(file("y.ini"), "[S]\r\nK=1\r\n");
    EXPECT_TRUE(ini::writeString(file("y.ini"), "S", "K", "2"));
    std::string ls;
    // The -A option also lists names that begin with a dot, so a hidden temporary file would be
    // found too.
    FILE* f = popen(("ls -A '" + dir + "'").c_str(), "r");
    char buf[256];
    while (fgets(buf, sizeof buf, f)) ls += buf;
    pclose(f);
    EXPECT_EQ(ls.find(".tmp"), std::string::npos) << ls;
}

TEST_F(IniTest, WriteKeepsFileMode) {
    std::string p = file("mode.ini");
    put(p, "[S]\r\nK=1\r\n");
    // With the common umask of 022 a new file would get 0644, so 0640 shows that the mode is
    // carried over and not merely the default.
    chmod(p.c_str(), 0640);
    EXPECT_TRUE(ini::writeString(p, "S", "K", "2"));
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    // The mask drops the file type bits that stat reports along with the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(IniTest, ConcurrentWritersLoseNoKey) {
    std::string p = file("many.ini");
    // Eight threads write 40 keys each, 320 in all, into three sections: threads 0, 3 and 6 share
    // S0, for example. Every write takes in the whole file and puts it back, so two overlapping
    // writes would drop one of the keys.
    constexpr int kThreads = 8, kKeys = 40;
    std::vector<std::thread> ts;
    for (int t = 0; t < kThreads; ++t)
        ts.emplace_back([&, t] {
            // A failed assertion here leaves just this thread's lambda; its remaining keys then
            // show up as missing in the check below.
            for (int k = 0; k < kKeys; ++k)
                ASSERT_TRUE(ini::writeString(p, "S" + std::to_string(t % 3), "K" + std::to_string(t) + "_" + std::to_string(k),
                                             std::to_string(k)));
        });
    for (auto& t : ts) t.join();
    // The fallback -7 reads as 0xFFFFFFF9, which no key holds, so a lost key cannot pass for a
    // stored one.
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(ini::readInt(p, "S" + std::to_string(t % 3), "K" + std::to_string(t) + "_" + std::to_string(k), -7),
                      static_cast<uint32_t>(k));
}

// Two processes advance one counter under the file lock: no increment is lost.
TEST_F(IniTest, FileLockAcrossProcesses) {
    std::string p = file("PC.TXT");
    ASSERT_TRUE(ini::writeString(p, "Customize Info", "Serial Number", "0x0"));
    constexpr int kRounds = 150;
    auto advance = [&] {
        for (int i = 0; i < kRounds; ++i) {
            // The lock spans the read and the write of one round and is let go at the end of each
            // pass, so the two processes can take turns. Held for the write alone, it would let
            // both read the same number and lose an increment. The write below runs while this
            // process holds the lock, so it must not wait for it.
            ini::FileLock lock(p);
            if (!lock.locked()) return false;
            uint32_t v = ini::readInt(p, "Customize Info", "Serial Number", 0);
            // The pause widens the gap between read and write, so that a lock that did not hold
            // would very likely show as a lost increment.
            usleep(50);
            char text[32];
            std::snprintf(text, sizeof text, "0x%x", v + 1);
            if (!ini::writeString(p, "Customize Info", "Serial Number", text)) return false;
        }
        return true;
    };
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child must end here: going on would run the rest of the test and then TearDown, removing
    // the folder the parent still uses. Its exit code carries the result, as a failure noted in
    // the child would not reach the parent.
    if (child == 0) _exit(advance() ? 0 : 1);
    // The parent counts before it waits for the child, so both work on the file at the same time.
    bool ok = advance();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Two processes of 150 rounds each take the counter from 0 to 300, stored as 0x12c.
    EXPECT_EQ(ini::readInt(p, "Customize Info", "Serial Number", 0), 2u * kRounds);
    // The lock has a file of its own beside the data file, and that file stays after the last
    // release.
    struct stat st {};
    EXPECT_EQ(stat((p + ".lock").c_str(), &st), 0);
}

TEST_F(IniTest, FileLockHoldsOffASecondHolder) {
    std::string p = file("held.TXT");
    // Held by pointer so that the test can let go of the lock at a chosen moment.
    auto first = std::make_unique<ini::FileLock>(p);
    ASSERT_TRUE(first->locked());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child must block until the parent lets go.
        ini::FileLock second(p);
        // Leaving this way runs no destructors, so the child's copy of the first lock is not
        // released from here.
        _exit(second.locked() ? 0 : 1);
    }
    // This gives the child time to start and reach the lock. Had it got through, it would have
    // exited and the call below would return its process id instead of 0.
    usleep(200 * 1000);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0);  // still waiting for the lock
    first.reset();
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Where the lock file cannot be made, the constructor returns without the lock, so callers
    // have to ask locked() before they rely on it.
    EXPECT_FALSE(ini::FileLock(file("nofolder/x.TXT")).locked());
}

}  // namespace

namespace {

TEST_F(IniTest, ReadNumberTellsAMissingOrDamagedValueFromZero) {
    std::string p = file("numbers.ini");
    put(p, "[S]\r\nzero=0\r\nhex=0x1F\r\nsigned=-2\r\ntail=12abc\r\nempty=\r\nword=abc\r\nbare=0x\r\nsign=-\r\n");
    struct Case {
        const char* key;
        std::optional<uint32_t> value;
    };
    // One digit is enough to make a number: "12abc" gives 12 and "0x" gives 0 from its leading
    // zero, while a lone "-" has none and gives no value. Here "abc" can be told from zero, which
    // readInt cannot do.
    const Case cases[] = {{"zero", 0u},          {"hex", 0x1Fu},        {"signed", 0xFFFFFFFEu},
                          {"tail", 12u},         {"empty", std::nullopt}, {"word", std::nullopt},
                          {"bare", 0u},          {"sign", std::nullopt},  {"missing", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini::readNumber(p, "S", c.key), c.value);
    }
    EXPECT_EQ(ini::readNumber(p, "Other", "zero"), std::nullopt);
    EXPECT_EQ(ini::readNumber(file("none.ini"), "S", "zero"), std::nullopt);
}

TEST_F(IniTest, AReadOnlyFileIsNotReplaced) {
    // Even for root, who may write any file: the mode is the user's word.
    std::string p = file("PC.TXT");
    put(p, "[Customize Info]\r\nSerial Number=0x5\r\n");
    chmod(p.c_str(), 0444);
    EXPECT_FALSE(ini::writeString(p, "Customize Info", "Serial Number", "0x6"));
    EXPECT_EQ(slurp(p), "[Customize Info]\r\nSerial Number=0x5\r\n");
    // With write permission back the same call succeeds, so the mode was the reason for the
    // refusal.
    chmod(p.c_str(), 0644);
    EXPECT_TRUE(ini::writeString(p, "Customize Info", "Serial Number", "0x6"));
}

// Stands in for write on a full disk: it fails at the first call and stores nothing.
ssize_t diskFull(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
}

// Takes four bytes a call while more than four remain, then reports 0. The ten bytes of
// "[S]\r\nK=2\r\n" go as 4 and 4, and the last 2 are never taken. A writer has to carry on after a
// short count, yet treat 0 as a failure instead of trying for ever.
ssize_t shortThenNothing(int fd, const void* data, size_t length) {
    return length > 4 ? ::write(fd, data, 4) : 0;
}

TEST_F(IniTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    std::string p = file("full.ini");
    put(p, "[S]\r\nK=1\r\n");
    for (ini::WriteFunction fault : {&diskFull, &shortThenNothing}) {
        ini::setWriteFunction(fault);
        EXPECT_FALSE(ini::writeString(p, "S", "K", "2"));
        EXPECT_FALSE(ini::writeString(file("new.ini"), "S", "K", "2"));
        // The default is put back before the checks, so that the next round and later tests do not
        // inherit the fault.
        ini::setWriteFunction(nullptr);
        EXPECT_EQ(slurp(p), "[S]\r\nK=1\r\n");
        EXPECT_FALSE(std::ifstream(file("new.ini")).good());
    }
    std::string ls;
    FILE* f = popen(("ls -A '" + dir + "'").c_str(), "r");
    char buf[256];
    while (fgets(buf, sizeof buf, f)) ls += buf;
    pclose(f);
    // The exact listing rules out a temporary file, a half-made new.ini and a lock file left by
    // the writes.
    EXPECT_EQ(ls, "full.ini\n");
    EXPECT_TRUE(ini::writeString(p, "S", "K", "2"));
}

TEST_F(IniTest, SeveralKeysAreWrittenWithOneReplacement) {
    std::string p = file("day.ini");
    put(p, "[Date]\r\nYear=2020\r\n[Card Status]\r\nGood=5\r\n");
    struct stat before {};
    ASSERT_EQ(stat(p.c_str(), &before), 0);
    // The entries are applied in order to one text: "Year" and "Good" are replaced where they
    // stand, "Month" and "Bad" are added at the end of their sections.
    EXPECT_TRUE(ini::writeStrings(p, {{"Date", "Year", "2026"}, {"Date", "Month", "12"}, {"Card Status", "Good", "0"},
                                      {"Card Status", "Bad", "0"}}));
    EXPECT_EQ(slurp(p), "[Date]\r\nYear=2026\r\nMonth=12\r\n[Card Status]\r\nGood=0\r\nBad=0\r\n");
    // One bad entry: nothing is written.
    EXPECT_FALSE(ini::writeStrings(p, {{"Date", "Year", "2027"}, {"Date", "", "1"}}));
    // The first entry of the refused list was valid, so the unchanged year shows that the list is
    // taken as a whole or not at all.
    EXPECT_EQ(ini::readInt(p, "Date", "Year", 0), 2026u);
    // An empty list counts as success.
    EXPECT_TRUE(ini::writeStrings(p, {}));
    // Each replacement writes the file once: one call, one write of the whole text.
    static int writes = 0;
    // The hook is a plain function pointer, to which a lambda converts if it captures nothing; the
    // counter is static for that reason.
    ini::setWriteFunction([](int fd, const void* data, size_t length) {
        ++writes;
        return ::write(fd, data, length);
    });
    EXPECT_TRUE(ini::writeStrings(p, {{"Date", "Day", "26"}, {"Card Status", "Good", "1"}, {"New", "k", "v"}}));
    ini::setWriteFunction(nullptr);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(ini::readString(p, "New", "k", ""), "v");
}

}  // namespace

namespace {

// A read after any change of the file gives the change, however quickly it follows the last read
// and whatever the size of the new text.
TEST_F(IniTest, EveryChangeOfAFileShowsInTheNextRead) {
    const std::string p = file("changes.ini");
    // The cases run in order on one file, each starting from what the one before left, so they
    // cannot be reordered freely. No case writes 7, so that number can mean that no value was
    // found.
    struct Case {
        const char* what;
        std::function<void()> change;
        uint32_t value;  // of [S] K after the change; 7 for none
    } cases[] = {
        {"rewritten in place, same size", [&] { put(p, "[S]\r\nK=2\r\n"); }, 2},
        {"rewritten in place, longer", [&] { put(p, "[S]\r\nK=33\r\n"); }, 33},
        {"replaced by another file of the same size and times",
         [&] {
             struct stat st {};
             ASSERT_EQ(stat(p.c_str(), &st), 0);
             const std::string other = file("other.ini");
             put(other, "[S]\r\nK=44\r\n");
             // Copying both times to a file of equal length ("K=44" for "K=33") leaves the inode
             // and the change time to tell the two apart. A reader that compared size and
             // modification time alone would still answer 33.
             const struct timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
             ASSERT_EQ(rename(other.c_str(), p.c_str()), 0);
         },
         44},
        {"written by this process", [&] { ASSERT_TRUE(ini::writeString(p, "S", "K", "55")); }, 55},
        {"removed", [&] { ASSERT_EQ(unlink(p.c_str()), 0); }, 7},
        {"made again", [&] { put(p, "[S]\r\nK=6\r\n"); }, 6},
        {"replaced by a folder",
         [&] {
             ASSERT_EQ(unlink(p.c_str()), 0);
             ASSERT_EQ(mkdir(p.c_str(), 0755), 0);
         },
         7},
    };
    put(p, "[S]\r\nK=1\r\n");
    // This read comes before any change, so that an answer kept from it would show up as a stale
    // value below.
    ASSERT_EQ(ini::readInt(p, "S", "K", 7), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(ini::readInt(p, "S", "K", 7), c.value);
        // Nothing changes between the two reads, so an answer kept from the first one must be the
        // new value as well.
        EXPECT_EQ(ini::readInt(p, "S", "K", 7), c.value) << "read again";
    }
}

// A change that leaves the file's status as it was (a write through a mapping of a page already
// written) is what only a read from the disk sees: reads under the file's lock make one.
TEST_F(IniTest, UnderItsLockAFileIsReadFromTheDisk) {
    const std::string p = file("PC.TXT");
    put(p, "[Customize Info]\r\nSerial Number=0x11\r\n");
    const int fd = open(p.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    // Stores through a shared mapping change the file's content without a write call, and the
    // file's times need not follow each of them.
    auto* text = static_cast<char*>(mmap(nullptr, st.st_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ASSERT_NE(text, MAP_FAILED);
    // An offset of 3 from the start of "0x11" lands on its last digit, so storing '2' there makes
    // the value 0x12.
    char* digit = std::strstr(text, "0x11") + 3;
    *digit = '2';
    EXPECT_EQ(ini::readInt(p, "Customize Info", "Serial Number", 0), 0x12u);
    // The status is taken after the read and again after the next store, to find out whether that
    // store left any trace in it.
    struct stat read {}, changed {};
    ASSERT_EQ(stat(p.c_str(), &read), 0);
    *digit = '3';
    ASSERT_EQ(stat(p.c_str(), &changed), 0);
    const bool sameStatus = read.st_ctim.tv_nsec == changed.st_ctim.tv_nsec &&
                            read.st_mtim.tv_nsec == changed.st_mtim.tv_nsec && read.st_ino == changed.st_ino;
    // Whether the second store moves the times depends on the system, so the expected value does
    // too: with the same status the kept 0x12 is returned, otherwise the new 0x13 is read.
    EXPECT_EQ(ini::readInt(p, "Customize Info", "Serial Number", 0), sameStatus ? 0x12u : 0x13u);
    {
        ini::FileLock lock(p);
        ASSERT_TRUE(lock.locked());
        EXPECT_EQ(ini::readInt(p, "Customize Info", "Serial Number", 0), 0x13u);
        *digit = '4';
        // The lock was already held for the read before this one, so each read under it goes to
        // the file, not just the first.
        EXPECT_EQ(ini::readInt(p, "Customize Info", "Serial Number", 0), 0x14u) << "nothing is kept under the lock";
    }
    munmap(text, st.st_size);
    close(fd);
}

}  // namespace
