// The file cipher, its buffer operations and the file comparison on files of a private folder,
// under a default key given by the platform setting.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "media/aes/aes_file_cipher.h"
#include "platform/sys/debug.h"
#include "tests/media/aes/oracle.h"
#include "tests/media/support/image_tools.h"

namespace {

using namespace aes_test;
namespace fs = std::filesystem;

// 32 hex digits, or 16 bytes. They fill the first half of the 32-byte key field.
constexpr const char* kKeyText = "00112233445566778899AABBCCDDEEFF";
constexpr uint32_t kMB = 1024 * 1024;

// Stores what the cipher reports, ranges in the order they came, so that a test can compare the
// whole sequence and not just the final state.
class Recorder : public ProgressSink {
public:
    void SetRange(int low, int high) override { ranges.push_back({low, high}); }
    void SetPosition(int position) override { positions.push_back(position); }
    void SetStep(int step) override { this->step = step; }
    void StepIt() override { ++steps; }
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> positions;
    int step = 0;
    int steps = 0;
};

// Each test gets a new fixture and so a folder of its own, which lets tests count the files left
// in it. The settings are in place before a test body constructs a cipher, because the constructor
// reads the default key.
class FileCipher : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TXK461_AESDEFAULTKEY", kKeyText, 1);
        ::setenv("TXK461_AESDEFAULTCHAIN", "0F0E0D0C0B0A09080706050403020100", 1);
    }
    // The environment belongs to the whole process, so the settings are removed again to keep
    // later tests from inheriting them.
    void TearDown() override {
        ::unsetenv("TXK461_AESDEFAULTKEY");
        ::unsetenv("TXK461_AESDEFAULTCHAIN");
    }
    std::string path(const std::string& name) { return folder.file(name); }
    // Creates or replaces the file and returns its full path. The stream is a temporary closed at
    // the end of the statement, so the contents are written out before a cipher opens the file.
    std::string write(const std::string& name, const Bytes& data) {
        std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        return path(name);
    }
    // A file that cannot be opened reads as empty, so a test that expects an empty file must check
    // separately that it exists.
    static Bytes read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // What the file format says a file becomes: its whole blocks through one fresh cipher of the
    // same settings, the rest as it is.
    static Bytes expectedOf(const Bytes& plain, const CAesFileCipher& settings, bool encrypt) {
        // A separate object is needed because the chain of the one under test has already moved.
        // Tests call this after a run, so it relies on the Key and Chain fields still holding the
        // starting values.
        CAesFileCipher cipher;
        cipher.Mode = settings.Mode;
        cipher.KeyLength = settings.KeyLength;
        std::copy(settings.Key, settings.Key + 32, cipher.Key);
        std::copy(settings.Chain, settings.Chain + 32, cipher.Chain);
        EXPECT_EQ(cipher.SetKey(), 0);
        // Starting from a copy of the plain text leaves the bytes after the last whole block as
        // they were.
        Bytes out = plain;
        // The data pointer of an empty vector may be null, so the buffer calls are skipped.
        if (plain.empty()) return out;
        // The block is as long as the key here. 100 bytes with a length of 24 give 100 / 24 * 24 =
        // 96 bytes to process and a tail of 4.
        const uint32_t whole = uint32_t(plain.size() / size_t(cipher.KeyLength) * size_t(cipher.KeyLength));
        const int r = encrypt ? cipher.EncryptBuffer(whole, plain.data(), out.data())
                              : cipher.DecryptBuffer(whole, plain.data(), out.data());
        EXPECT_EQ(r, 0);
        return out;
    }

    media_test::TempFolder folder;
};

// The last field is the number of progress steps expected, one for each 2 MB chunk begun.
struct FileCase {
    const char* name;
    uint32_t size;
    int keyLength;
    uint8_t mode;
    int chunks;
};

// Joins the folder and settings of the fixture with the parameter interface, so these cases share
// the helpers of the plain tests.
class FileCases : public FileCipher, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileCases, EncryptsWholeBlocksLeavesTheTailAndDecryptsBack) {
    const FileCase c = GetParam();
    const Bytes plain = randomBytes(c.size, c.size);
    const std::string source = write("plain.bin", plain), encrypted = path("enc.bin"), decrypted = path("dec.bin");
    CAesFileCipher cipher;
    cipher.Mode = c.mode;
    cipher.KeyLength = c.keyLength;
    const Bytes key = randomBytes(32, 5), chain = randomBytes(32, 6);
    std::copy(key.begin(), key.end(), cipher.Key);
    std::copy(chain.begin(), chain.end(), cipher.Chain);
    ASSERT_EQ(cipher.SetKey(), 0);
    Recorder progress;
    ASSERT_EQ(cipher.EncryptFile(source.c_str(), encrypted.c_str(), &progress), 0);
    const Bytes out = read(encrypted);
    EXPECT_EQ(out, expectedOf(plain, cipher, true));
    ASSERT_EQ(out.size(), plain.size());
    // 100 % 16 leaves 4 bytes and 20 % 32 leaves 20. In the second case the tail is the whole
    // file, which is why the check for changed bytes below needs at least one block.
    const size_t tail = c.size % size_t(c.keyLength);
    EXPECT_TRUE(std::equal(plain.end() - long(tail), plain.end(), out.end() - long(tail))) << "the tail stays plain";
    if (c.size >= size_t(c.keyLength)) {
        EXPECT_NE(Bytes(out.begin(), out.begin() + c.keyLength), Bytes(plain.begin(), plain.begin() + c.keyLength));
    }
    // Two ranges are expected: 0 to 1 first, then 0 to the number of chunks. An empty file has no
    // chunks and stops after the first range, with no step taken.
    const std::vector<std::pair<int, int>> ranges =
        c.chunks ? std::vector<std::pair<int, int>>{{0, 1}, {0, c.chunks}} : std::vector<std::pair<int, int>>{{0, 1}};
    EXPECT_EQ(progress.ranges, ranges);
    EXPECT_EQ(progress.steps, c.chunks);
    EXPECT_EQ(progress.step, 1);

    // Encryption has moved the chain, so the key is set again before decrypting. Without this the
    // first block would come out wrong in CBC and CFB.
    ASSERT_EQ(cipher.SetKey(), 0);
    ASSERT_EQ(cipher.DecryptFile(encrypted.c_str(), decrypted.c_str(), nullptr), 0);
    EXPECT_EQ(CompareFiles(source.c_str(), decrypted.c_str()), 0);
}

// Chunks are 2 MB: exactly 2 MB is one, one byte over 4 MB makes three. In the case with 40 extra
// bytes the second chunk has one 32-byte block to encrypt and 8 bytes that stay plain.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FileCases,
    ::testing::Values(FileCase{"TwoMegabytesIsOneChunk", 2 * kMB, 16, kAesModeCbc, 1},
                      FileCase{"FourMegabytesAndOneIsThreeChunks", 4 * kMB + 1, 16, kAesModeCfb, 3},
                      FileCase{"HundredBytesKeepFourPlain", 100, 16, kAesModeEcb, 1},
                      FileCase{"HundredBytesUnderA24ByteBlock", 100, 24, kAesModeCbc, 1},
                      FileCase{"SecondChunkOfAPartialBlock", 2 * kMB + 40, 32, kAesModeCfb, 2},
                      FileCase{"ShorterThanOneBlock", 20, 32, kAesModeCbc, 1},
                      FileCase{"Empty", 0, 16, kAesModeCbc, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileCipher, AnEmptySourceGivesAnEmptyDestination) {
    // The destination already holds 50 bytes, so success without truncating it would be noticed.
    const std::string source = write("empty", {}), destination = write("old", randomBytes(50, 1));
    CAesFileCipher cipher;
    ASSERT_EQ(cipher.SetKey(), 0);
    EXPECT_EQ(cipher.EncryptFile(source.c_str(), destination.c_str(), nullptr), 0);
    EXPECT_TRUE(fs::exists(destination));
    EXPECT_EQ(fs::file_size(destination), 0u);
}

TEST_F(FileCipher, TwoCbcRunsWithoutSetKeyContinueTheChain) {
    // 3 MB is more than one chunk and a multiple of 16, so the chain crosses a chunk border and no
    // plain tail comes between the two runs.
    const Bytes plain = randomBytes(3 * kMB, 9);
    const std::string source = write("plain", plain);
    CAesFileCipher cipher;
    cipher.Mode = kAesModeCbc;
    ASSERT_EQ(cipher.SetKey(), 0);
    ASSERT_EQ(cipher.EncryptFile(source.c_str(), path("one").c_str(), nullptr), 0);
    ASSERT_EQ(cipher.EncryptFile(source.c_str(), path("two").c_str(), nullptr), 0);
    EXPECT_EQ(CompareFiles(path("one").c_str(), path("two").c_str()), kAesFileChunkDiffers);
    // The second is the plain text twice over in one run, second half.
    Bytes twice = plain;
    twice.insert(twice.end(), plain.begin(), plain.end());
    // One run over 6 MB stands for the two calls. Its bytes from 3 MB on began with the chain that
    // the first 3 MB left behind.
    const Bytes both = expectedOf(twice, cipher, true);
    EXPECT_EQ(read(path("two")), Bytes(both.begin() + long(plain.size()), both.end()));
    ASSERT_EQ(cipher.SetKey(), 0);
    ASSERT_EQ(cipher.EncryptFile(source.c_str(), path("three").c_str(), nullptr), 0);
    EXPECT_EQ(CompareFiles(path("one").c_str(), path("three").c_str()), 0) << "SetKey starts the chain again";
}

// Creating the destination used to empty the source first when both were one file.
TEST_F(FileCipher, SourceAndDestinationMayBeTheSameFile) {
    const Bytes plain = randomBytes(4 * kMB + 1, 3);
    const std::string file = write("same", plain);
    // Surrounding blanks and the extra "/./" make the text differ from the other path, so
    // comparing the two strings would not reveal that they name one file.
    const std::string spelledOtherwise = "  " + folder.path().string() + "/./same ";
    CAesFileCipher cipher;
    cipher.Mode = kAesModeCbc;
    ASSERT_EQ(cipher.SetKey(), 0);
    ASSERT_EQ(cipher.EncryptFile(file.c_str(), spelledOtherwise.c_str(), nullptr), 0);
    EXPECT_EQ(read(file), expectedOf(plain, cipher, true));
    ASSERT_EQ(cipher.SetKey(), 0);
    ASSERT_EQ(cipher.DecryptFile(file.c_str(), file.c_str(), nullptr), 0);
    EXPECT_EQ(read(file), plain);
    // The folder holds just the file itself, which also shows that the differently spelled path
    // did not create a second one.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1) << "no temporary file left";
}

// A write that fails part-way (here the process's file-size limit) keeps what was there.
TEST_F(FileCipher, AFailedWriteKeepsTheOldDestination) {
    // With 4 MB to write and a limit of 3 MB, the first chunk of 2 MB fits and the second does
    // not, so the failure comes after some output has been written.
    const std::string source = write("plain", randomBytes(4 * kMB, 4));
    const Bytes old = randomBytes(1000, 5);
    const std::string destination = write("old", old);
    CAesFileCipher cipher;
    ASSERT_EQ(cipher.SetKey(), 0);
    // By default this signal ends the process when the limit is passed. Ignored, it lets the write
    // return an error that the cipher can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    small.rlim_cur = 3 * kMB;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept in a variable so that limit and signal are restored before the checks,
    // which may write output of their own.
    const int result = cipher.EncryptFile(source.c_str(), destination.c_str(), nullptr);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, kAesFileWriteFailed);
    EXPECT_EQ(read(destination), old);
    // The two entries are the source and the old destination.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 2) << "no temporary file left";
}

// 32-bit lengths would have cut such a file short and called it done.
TEST_F(FileCipher, FilesOfFourGigabytesAreRefusedBeforeAnythingIsMade) {
    // 4 * 2^30 / 512 is 8388608 sectors, exactly 2^32 bytes. Held in 32 bits that length would be
    // 0 and the file would pass for an empty one.
    const std::string big = media_test::makeImage(path("big"), (uint64_t(4) << 30) / 512);
    CAesFileCipher cipher;
    ASSERT_EQ(cipher.SetKey(), 0);
    EXPECT_EQ(cipher.EncryptFile(big.c_str(), path("out").c_str(), nullptr), kAesFileReadFailed);
    EXPECT_FALSE(fs::exists(path("out")));
    // The comparison takes the whole size: 4 GiB + 1 is not 1.
    std::ofstream(path("big"), std::ios::binary | std::ios::app).put(0);
    // One byte is what a size of 2^32 + 1 would be after losing its upper bits, so a truncated
    // comparison would take the two files as equally long.
    const std::string one = write("one", {0});
    EXPECT_EQ(CompareFiles(big.c_str(), one.c_str()), kAesFileReadFailed);
}

TEST_F(FileCipher, PathAndKeyFailures) {
    const std::string source = write("plain", randomBytes(64, 1));
    fs::create_directory(path("folder"));
    struct Case {
        std::string source, destination;
        int keyLength;
        int result;
    };
    // Paths made of blanks count as missing, while blanks around a real path are stripped, as the
    // last row shows. A folder is refused as a source and as a destination, each with the result
    // for its side.
    const Case cases[] = {
        {" \t ", path("out"), 16, kAesFileNoPath},
        {source, "", 16, kAesFileNoPath},
        {source, path("out"), 20, kAesFileBadKeyLength},
        {path("missing"), path("out"), 16, kAesFileNoSource},
        {path("folder"), path("out"), 16, kAesFileNoSource},
        {source, path("no/such/folder/out"), 16, kAesFileNoDestination},
        {source, path("folder"), 16, kAesFileNoDestination},
        {source, "D:\\OUT.BIN", 16, kAesFileNoDestination},
        {"\t" + source + "\n", " " + path("out") + " ", 16, kAesFileDone},
    };
    for (const Case& c : cases) {
        CAesFileCipher cipher;
        ASSERT_EQ(cipher.SetKey(), 0);
        // The length is changed after SetKey has succeeded, so EncryptFile has to check it again
        // itself.
        cipher.KeyLength = c.keyLength;
        EXPECT_EQ(cipher.EncryptFile(c.source.c_str(), c.destination.c_str(), nullptr), c.result)
            << "'" << c.source << "' -> '" << c.destination << "'";
    }
    // Only the last row is expected to succeed, so it is the one that creates this file.
    EXPECT_TRUE(fs::exists(path("out")));
}

TEST_F(FileCipher, BufferResults) {
    CAesFileCipher cipher;
    Bytes in = randomBytes(64, 1), out(64, 0xEE);
    // The object already has the default key from its constructor, yet the call is refused until
    // SetKey has been called.
    EXPECT_EQ(cipher.EncryptBuffer(32, in.data(), out.data()), 2) << "no key set";
    ASSERT_EQ(cipher.SetKey(), 0);
    EXPECT_EQ(cipher.EncryptBuffer(32, nullptr, out.data()), 1);
    EXPECT_EQ(cipher.DecryptBuffer(32, in.data(), nullptr), 1);
    EXPECT_EQ(cipher.EncryptBuffer(0, in.data(), out.data()), 0);
    EXPECT_EQ(out, Bytes(64, 0xEE)) << "n = 0 touches nothing";
    // 17 is not a multiple of the 16-byte block. The result is 1, as for a null pointer, while a
    // missing key or an unknown mode gives 2.
    EXPECT_EQ(cipher.EncryptBuffer(17, in.data(), out.data()), 1);
    cipher.Mode = 3;
    EXPECT_EQ(cipher.EncryptBuffer(32, in.data(), out.data()), 2);
    cipher.Mode = kAesModeCfb;
    // The first call that processes data. Its output equals a fresh oracle run only if the refused
    // and empty calls before it left the chain alone.
    EXPECT_EQ(cipher.EncryptBuffer(64, in.data(), out.data()), 0);
    EXPECT_EQ(out, oracleRun(16, kAesModeCfb, Bytes(cipher.Key, cipher.Key + 16), Bytes(16, 0), {in}, true));
}

TEST_F(FileCipher, TheDefaultKeyComesFromTheSettingAndIsNeverLogged) {
    std::vector<std::string> lines;
    // The sink goes in before the cipher is constructed, so lines written while the default key is
    // read are collected too.
    plat::installDebugSink([&](const std::string& line) { lines.push_back(line); });
    plat::setDebugEnabled(true);
    CAesFileCipher cipher;
    // The setting supplies 16 bytes, and the second half of the field must be zero.
    EXPECT_EQ(Bytes(cipher.Key, cipher.Key + 32),
              Bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF,
                     0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}));
    EXPECT_EQ(cipher.SetKey(), 0);
    EXPECT_EQ(AesSelfTest(), 0);
    const std::string source = write("plain", randomBytes(100, 2));
    EXPECT_EQ(cipher.EncryptFile(source.c_str(), path("out").c_str(), nullptr), 0);
    // The sink holds a reference to the local vector, so it is removed before that vector goes out
    // of scope. It also stops the list from growing while it is checked.
    plat::installDebugSink({});
    // Looks for a run of upper-case digits from the middle of the key text. A key printed in lower
    // case or with gaps between bytes would not match.
    for (const std::string& line : lines) EXPECT_EQ(line.find("AABBCCDD"), std::string::npos) << line;
}

TEST_F(FileCipher, WithoutADefaultKeyOnlyAKeyTheCallerSetIsTaken) {
    // "0011" has too few digits. The last setting has the right length but ends in G, which is no
    // hex digit, so the length alone is not enough.
    for (const char* setting : {"", "0011", "00112233445566778899AABBCCDDEEFG"}) {
        ::setenv("TXK461_AESDEFAULTKEY", setting, 1);
        CAesFileCipher cipher;
        EXPECT_EQ(cipher.SetKey(), 1) << "'" << setting << "'";
        EXPECT_EQ(cipher.KeySet, 0);
        // The self test depends on the default key as well and fails along with it.
        EXPECT_EQ(AesSelfTest(), 1);
        // One byte other than zero is enough for SetKey to accept the field as a key set by the
        // caller.
        cipher.Key[3] = 0x5A;
        EXPECT_EQ(cipher.SetKey(), 0);
        cipher.KeyLength = 20;
        // A usable key does not excuse a bad length: 20 is refused even though SetKey has just
        // succeeded.
        EXPECT_EQ(cipher.SetKey(), 1);
    }
}

TEST_F(FileCipher, CompareFilesResults) {
    const Bytes data = randomBytes(4 * kMB + 1, 8);
    Bytes late = data, last = data;
    // The changed bit lies at 2 MB + 5, in the second chunk, and the other copy differs in the
    // single byte of the third. A comparison that stopped after the first chunk would call both
    // equal.
    late[2 * kMB + 5] ^= 1;
    last.back() ^= 0x80;
    const std::string a = write("a", data), same = write("same", data), lateDiff = write("late", late),
                      lastDiff = write("last", last), shorter = write("short", Bytes(data.begin(), data.end() - 1)),
                      empty1 = write("e1", {}), empty2 = write("e2", {});
    struct Case {
        std::string a, b;
        int result;
    };
    // Files of unequal length give the read failure, not the difference result. A missing first
    // file is reported as the source and a missing second one as the destination.
    const Case cases[] = {
        {a, same, 0},
        {empty1, empty2, 0},
        {a, lateDiff, kAesFileChunkDiffers},
        {a, lastDiff, kAesFileChunkDiffers},
        {a, shorter, kAesFileReadFailed},
        {path("missing"), a, kAesFileNoSource},
        {a, path("missing"), kAesFileNoDestination},
        {"  ", a, kAesFileNoPath},
        {" " + a + "\t", "\n" + same, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CompareFiles(c.a.c_str(), c.b.c_str()), c.result) << c.a << " / " << c.b;
    // A null path is answered like a blank one.
    EXPECT_EQ(CompareFiles(nullptr, a.c_str()), kAesFileNoPath);
}

}  // namespace
