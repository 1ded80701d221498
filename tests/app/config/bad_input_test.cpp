// A parameter file is outside input: whatever it holds, the load ends with a clear result.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/config/parameter_error_labels.h"
#include "reader_fixture.h"

namespace {

// Reads in binary mode so that the bytes reach the test unchanged. A fixture that cannot be opened
// gives an empty string, not an error.
std::string fixtureBytes(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct BadInput {
    const char* what;
    std::string bytes;
    uint8_t code;
};

// GoogleTest finds this by the type's namespace and prints the short name instead of a dump of the
// struct's bytes.
std::ostream& operator<<(std::ostream& os, const BadInput& b) { return os << b.what; }

class BadParameterFile : public ReaderTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadParameterFile, GivesAClearResult) {
    const BadInput& b = GetParam();
    // Hashing the description gives a file name without blanks, and a different one for each case.
    uint8_t code = LoadMP(WriteTempFile(std::string("bad-") + std::to_string(std::hash<std::string>{}(b.what)) + ".ini",
                                        b.bytes));
    // The label table ends at index 47, so a larger code such as 255 is reported with the last
    // label instead of reading past the end.
    EXPECT_EQ(code, b.code) << ParameterErrorLabels[std::min<int>(code, 47)];
}

// The code tells how far the read got: FC2 means that FC1 was accepted, so "0x" without digits
// passes as a number while "zz" does not. The text with the NUL needs its length of 20 (10 + 6 + 1
// + 2 + 1), since a plain C string would end at the NUL. Its literal is split because "\01" would
// be read as one octal escape.
INSTANTIATE_TEST_SUITE_P(
    Files, BadParameterFile,
    ::testing::Values(BadInput{"empty file", "", ParameterError::FC1},
                      BadInput{"lines without equals sign", "[Advance]\nFC1\nFC2 0x10\n", ParameterError::FC1},
                      BadInput{"binary junk", fixtureBytes("junk.ini"), ParameterError::FC1},
                      BadInput{"NUL inside a value", std::string("[Advance]\nFC1=0x\0" "1F\n", 20), ParameterError::FC2},
                      BadInput{"only a byte-order mark", "\xEF\xBB\xBF", ParameterError::FC1},
                      BadInput{"hexadecimal without digits", "[Advance]\nFC1=0x\nFC2=zz\n", ParameterError::FC2}));

TEST_F(ReaderTest, WindowsLineEndsAndAByteOrderMarkReadLikeThePlainFile) {
    ASSERT_EQ(LoadMP(FixturePath("mp_crlf_bom.ini")), Accepted());
    // A copy is needed because the second load refills the same record.
    TParameterData crlf = data;
    ASSERT_EQ(LoadMP(FixturePath("mp_valid.ini")), Accepted());
    EXPECT_EQ(crlf.FC1, data.FC1);
    EXPECT_EQ(crlf.VolumeLabel, data.VolumeLabel);
    EXPECT_EQ(crlf.PrivacyFolder, data.PrivacyFolder);
    EXPECT_EQ(crlf.TestOptions.CdromSectors, data.TestOptions.CdromSectors);
    EXPECT_EQ(crlf.CustomerInfo.Texts, data.CustomerInfo.Texts);
}

TEST_F(ReaderTest, NothingIsReadWithoutARecordAPathOrAKnownType) {
    std::string good = FixturePath("mp_valid.ini");
    EXPECT_EQ(ReadParameterFile(1, 0, nullptr, good), 1);
    EXPECT_EQ(ReadParameterFile(1, 0, &data, ""), 1);
    EXPECT_EQ(ReadParameterFile(3, 0, &data, good), 1);
    // A leftover value that must be gone afterwards, which shows that the record is reset even
    // when the file cannot be opened.
    data.FC1 = 9;
    EXPECT_EQ(LoadMP(TempFolder() + "/no-such-file.ini"), 1);
    EXPECT_EQ(data.FC1, 0);  // reset as for any other refused file
    // A folder exists under the given path but cannot be read as a file, and must give the same
    // result as a missing one.
    std::filesystem::create_directories(TempFolder() + "/folder.ini");
    EXPECT_EQ(LoadMP(TempFolder() + "/folder.ini"), 1);
}

// Even a valid file ends in 255 for type 0, but a bad "Erase All" is still reported with its own
// code, so the keys are checked first.
TEST_F(ReaderTest, TypeZeroReadsTheWholeFileThenFails) {
    EXPECT_EQ(ReadParameterFile(0, 0, &data, FixturePath("mp_valid.ini")), 255);
    EXPECT_EQ(ReadParameterFile(0, 0, &data, ParamFile("mp_valid.ini").set("Misc", "Erase All", "256").write()),
              ParameterError::Unknown);
}

// Texts stored as read pass the reader as 0 and are refused by the converter.
TEST_F(ReaderTest, TextsThatAreNoNumberAreRefusedByTheConverter) {
    struct Case {
        const char* section;
        const char* key;
        uint8_t code;
    };
    // Each case changes one key of a valid file to "abc", so the code can only come from that key.
    for (const Case& c : {Case{"Configuration", "Partition Boundary MB", 2}, Case{"Configuration", "CDROM Size", 2},
                          Case{"Configuration", "Secure Partition Boundary MB", 14},
                          Case{"Configuration", "Preformat Target Capacity", 1}})
        EXPECT_EQ(LoadMP(ParamFile("mp_valid.ini").set(c.section, c.key, "abc").write()), c.code) << c.key;
}

}  // namespace
