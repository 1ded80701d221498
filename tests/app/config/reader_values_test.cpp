// What accepted keys become in TParameterData.
#include <cstring>
#include <optional>

#include "records/maker_identity.h"
#include "reader_fixture.h"

namespace {

using C = TCustomerInfoStrings;

// Gives "0x" and at least four upper-case digits, the form in which the reader keeps ids, so rows
// can use the id constants for input and expected text alike. hex4(0x1A) is "0x001A". The buffer
// has room for five digits and the terminator; snprintf cuts longer values.
std::string hex4(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", v);
    return text;
}

// Runs under customer code 0x90, which the fixture starts with and which decides the AES result
// below. The load is an ASSERT because the members prove nothing once a file has been refused.
TEST_F(ReaderTest, ProductionFixtureFillsEveryMember) {
    ASSERT_EQ(LoadMP(FixturePath("mp_valid.ini")), Accepted());
    EXPECT_EQ(data.FC1, 0x1F);
    EXPECT_EQ(data.FC2, 0x20);
    EXPECT_EQ(data.FormatType, 1);  // missing: 1
    EXPECT_EQ(data.RSADisable, 0xA5);
    EXPECT_EQ(data.DieSwitchOption, 90);
    EXPECT_EQ(data.EccBitSelect, 0x04);  // low 8 bits
    EXPECT_EQ(data.DelayGetStatus, 3);
    EXPECT_EQ(data.EraseAll, 1);
    EXPECT_EQ(data.TestOptions.Mode, 21);
    // The key counts KB and a KB is two sectors, so 128 sectors are 64 KB.
    EXPECT_EQ(data.TestOptions.HiddenSectors, 128u);
    // Boundaries are given in MB and kept in sectors, 2048 to the MB: 100 MB become 204800.
    EXPECT_EQ(data.TestOptions.PartitionBoundarySectors, 100u * 2048);
    EXPECT_EQ(data.TestOptions.PartitionBoundarySet, 1u);
    // Zero sectors could also come from a key of "0"; the Set member below is what marks the key
    // as missing.
    EXPECT_EQ(data.TestOptions.SecureBoundarySectors, 0u);
    EXPECT_EQ(data.TestOptions.SecureBoundarySet, 0u);
    EXPECT_EQ(data.TestOptions.CdromSectors, 16u * 2048);
    EXPECT_EQ(data.CustomerInfo[C::UsbVid], "0x1234");
    EXPECT_EQ(data.CustomerInfo[C::SecondVid], "0x1234");
    EXPECT_EQ(data.CustomerInfo[C::UsbPid], "0x5678");
    EXPECT_EQ(data.CustomerInfo[C::HidPid], "0x0101");
    EXPECT_EQ(data.CustomerInfo[C::Product], "Flash Disk");
    EXPECT_EQ(data.CustomerInfo[C::ProductAgain], "Flash Disk");
    EXPECT_EQ(data.CustomerInfo[C::Manufacturer], "Acme");
    EXPECT_EQ(data.CustomerInfo[C::ManufacturerAgain], "Acme");
    EXPECT_EQ(data.CustomerInfo[C::InquiryVersion], "1.00");
    EXPECT_EQ(data.CustomerInfo[C::FirmwareVersion], "");  // production: not taken
    EXPECT_EQ(data.PCNumber, 7u);
    EXPECT_EQ(data.TotalSlots, 16);
    EXPECT_EQ(data.FlashSize, 2048);
    EXPECT_EQ(data.FlashPieces, 2);
    EXPECT_EQ(data.DoPreformatTest, 1);
    EXPECT_EQ(data.PreformatTargetCapacity, 123456u);
    EXPECT_EQ(data.DoHWLockTest, 0);
    EXPECT_EQ(data.NumberRetries, 6);  // empty: 6
    EXPECT_EQ(data.FileSystem1, 0);
    EXPECT_EQ(data.FileSystem2, 2);
    EXPECT_EQ(data.VolumeLabel, "PUBLIC");
    EXPECT_EQ(data.PrivacyVolumeLabel, "PRIVATE");
    EXPECT_EQ(data.SourceImage, ".\\src.img");
    EXPECT_EQ(data.CdromImage, ".\\cd.iso");
    EXPECT_EQ(data.HiddenSource, ".\\hidden");
    EXPECT_EQ(data.SourceFolder, ".\\content");
    EXPECT_EQ(data.FirmwareName, ".\\fw.bin");
    EXPECT_EQ(data.IspEnable, 0);
    EXPECT_EQ(data.SettingsConverted, 1);
    // 0xFF is the off mark stored under customer code 0x90, even when the file asks for AES.
    EXPECT_EQ(data.AesEnable, 0xFF);
    EXPECT_EQ(data.LockPartition, 0);
}

TEST_F(ReaderTest, QCFixtureFillsTheExpectedCustomerData) {
    // Must come before the load: under code 0x90 the reader puts fixed texts in place of the
    // version and the date.
    BuildInfo.CustomerCode = 0x61;
    ASSERT_EQ(LoadQC(FixturePath("qc_valid.ini")), Accepted());
    EXPECT_EQ(data.CustomerInfo[C::UsbVid], "0x1234");
    EXPECT_EQ(data.CustomerInfo[C::Product], "Flash Disk");
    EXPECT_EQ(data.CustomerInfo[C::FirmwareVersion], "1.02.03");
    EXPECT_EQ(data.CustomerInfo[C::Year], "26");
    EXPECT_EQ(data.CustomerInfo[C::Month], "3");
    EXPECT_EQ(data.CustomerInfo[C::Day], "7");
    // This is 999999999 doubled, not multiplied by 2048; BoundariesBecomeSectors covers that
    // special entry.
    EXPECT_EQ(data.TestOptions.PartitionBoundarySectors, 1999999998u);
    EXPECT_EQ(data.VolumeLabel, "PUBLIC");
    EXPECT_EQ(data.PrivacyVolumeLabel, "           ");  // empty in QC: 11 blanks
    EXPECT_EQ(data.DoHWLockTest, 1);
    EXPECT_EQ(data.NumberRetries, 10);
    EXPECT_EQ(data.PCNumber, 0u);  // QC reads no PC number
    EXPECT_EQ(data.RSADisable, 0);  // nor these production bytes
    EXPECT_EQ(data.DieSwitchOption, 0);
}

// The file gets a short version and a month of 13, yet it loads and neither text turns up in the
// data, so under code 0x90 these members do not depend on their keys.
TEST_F(ReaderTest, QCWithoutReleaseChecksStoresFixedTextsWithoutReadingThem) {
    // States the precondition: with code 0x61 the version and date are read from the file and the
    // texts below no longer apply.
    ASSERT_EQ(BuildInfo.CustomerCode, 0x90);
    std::string path = ParamFile("qc_valid.ini").set("QC", "Firmware Version", "1.2").set("QC", "Month", "13").write();
    ASSERT_EQ(LoadQC(path), Accepted());
    EXPECT_EQ(data.CustomerInfo[C::FirmwareVersion], "NCMP");
    EXPECT_EQ(data.CustomerInfo[C::Year], "255");
    EXPECT_EQ(data.CustomerInfo[C::Month], "255");
    EXPECT_EQ(data.CustomerInfo[C::Day], "255");
}

// One change to one key of a valid fixture, and the customer text the reader should keep after it.
struct Stored {
    const char* fixture;
    const char* section;
    const char* key;
    std::optional<std::string> value;  // none: the key is removed
    int element;        // customer text element to look at
    std::string expected;
};

class StoredText : public ReaderTest, public ::testing::WithParamInterface<Stored> {};

// Edits the key, loads the written copy and compares a single element. Code 0x61 matters to the QC
// rows on version and date, which would otherwise get "NCMP" and "255" whatever the file says.
TEST_P(StoredText, IsWhatTheReaderKeeps) {
    BuildInfo.CustomerCode = 0x61;
    const Stored& s = GetParam();
    ParamFile f(s.fixture);
    if (s.value) f.set(s.section, s.key, *s.value);
    else f.remove(s.section, s.key);
    // The fixture's name picks the loader, so a new QC fixture has to start with "qc" or it is
    // read as a production file.
    bool qc = std::string(s.fixture).starts_with("qc");
    ASSERT_EQ(qc ? LoadQC(f.write()) : LoadMP(f.write()), Accepted());
    EXPECT_EQ(data.CustomerInfo[s.element], s.expected);
}

// Missing texts become blanks of a fixed width: 16 for the production product, 8 for the QC
// manufacturer, 4 for the inquiry version. Quotes go before the blanks inside them are trimmed.
// The maker's vendor id is replaced by the customer's, decimal ids are rewritten in hex (4660 is
// 0x1234, 257 is 0x0101), and in QC a text starting with "NA" is kept as "NA".
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredText,
    ::testing::Values(
        Stored{"mp_valid.ini", "Customize Info", "String Product Name", std::nullopt, C::Product, std::string(16, ' ')},
        Stored{"mp_valid.ini", "Customize Info", "String Product Name", "1234567890123456", C::Product,
               "1234567890123456"},
        Stored{"mp_valid.ini", "Customize Info", "String Product Name", "\"  Disk  \"", C::Product, "Disk"},
        Stored{"mp_valid.ini", "Customize Info", "String Manufacturer Name", "A Tarnex", C::Manufacturer, "A Tarnex"},
        Stored{"mp_valid.ini", "Customize Info", "USB VID", hex4(MakerUsbVendorId), C::UsbVid,
               hex4(CustomerUsbVendorId)},
        Stored{"mp_valid.ini", "Customize Info", "USB VID", "4660", C::UsbVid, "0x1234"},
        Stored{"qc_valid.ini", "QC", "USB VID", std::nullopt, C::UsbVid, hex4(CustomerUsbVendorId)},
        Stored{"qc_valid.ini", "QC", "USB VID", "NA", C::UsbVid, "NA"},
        Stored{"qc_valid.ini", "QC", "USB PID", "NAxx", C::UsbPid, "NA"},
        Stored{"qc_valid.ini", "QC", "USB VID", hex4(MakerUsbVendorId), C::UsbVid,
               hex4(CustomerUsbVendorId)},
        Stored{"qc_valid.ini", "QC", "USB Manufacturer String", std::nullopt, C::Manufacturer, std::string(8, ' ')},
        Stored{"qc_valid.ini", "QC", "Inquiry Version", std::nullopt, C::InquiryVersion, std::string(4, ' ')},
        Stored{"qc_valid.ini", "QC", "Firmware Version", "NCMP", C::FirmwareVersion, "NCMP"},
        Stored{"qc_valid.ini", "QC", "Firmware Version", std::nullopt, C::FirmwareVersion, "NCMP"},
        Stored{"qc_valid.ini", "QC", "Month", "255", C::Month, "255"},
        Stored{"qc_valid.ini", "QC", "Day", "31", C::Day, "31"},
        Stored{"qc_valid.ini", "QC", "Year", std::nullopt, C::Year, "255"},
        Stored{"qc_valid.ini", "Advance", "HID PID", "257", C::HidPid, "0x0101"}));

// A hex text is converted, not compared as text: "0x02" gives 2, where a missing key gives 1.
TEST_F(ReaderTest, FormatTypeIsReadAsANumber) {
    ASSERT_EQ(LoadMP(ParamFile("mp_valid.ini").set("Customize Info", "FormatType", "0x02").write()), Accepted());
    EXPECT_EQ(data.FormatType, 2);
}

// Shows that 6 is a default for an empty key and not a lower limit.
TEST_F(ReaderTest, NumberRetriesOfThreeIsKept) {
    ASSERT_EQ(LoadMP(ParamFile("mp_valid.ini").set("Advance", "Number Retries", "3").write()), Accepted());
    EXPECT_EQ(data.NumberRetries, 3);
}

// Boundaries are multiplied by 2048, except 999999999, which is doubled. A missing partition
// boundary acts as -1: -1 * 2048 wraps to 0xFFFFF800 in 32 bits. The largest entry, 2097151 MB,
// gives the same number, so code that needs to know whether a boundary was given must look at the
// Set member. A missing secure boundary gives 0 instead.
TEST_F(ReaderTest, BoundariesBecomeSectors) {
    struct Case {
        const char* partition;  // nullptr: missing
        const char* secure;
        uint32_t partitionSectors, partitionSet, secureSectors, secureSet;
    };
    const Case cases[] = {
        {"999999999", "999999999", 1999999998u, 1, 1999999998u, 1},
        {"1", "2", 2048u, 1, 4096u, 1},
        {nullptr, "5", 0xFFFFF800u, 0, 5u * 2048, 1},
        {"2097151", nullptr, 2097151u * 2048, 1, 0u, 0},
        {"0", "0", 0u, 1, 0u, 1},
    };
    // Starts again from the untouched fixture, so one row's keys cannot reach the next.
    for (const Case& c : cases) {
        ParamFile f("mp_valid.ini");
        // A null value removes the key, since an empty text would be a different case from a
        // missing one.
        for (auto [key, value] : {std::pair{"Partition Boundary MB", c.partition},
                                  std::pair{"Secure Partition Boundary MB", c.secure}})
            value ? f.set("Configuration", key, value) : f.remove("Configuration", key);
        ASSERT_EQ(LoadMP(f.write()), Accepted());
        EXPECT_EQ(data.TestOptions.PartitionBoundarySectors, c.partitionSectors);
        EXPECT_EQ(data.TestOptions.PartitionBoundarySet, c.partitionSet);
        EXPECT_EQ(data.TestOptions.SecureBoundarySectors, c.secureSectors);
        EXPECT_EQ(data.TestOptions.SecureBoundarySet, c.secureSet);
    }
}

// Both results lie just below 2^32: 2147483647 KB * 2 is 4294967294 sectors and 2097151 MB * 2048
// is 4294965248. One more in either key would wrap to 0 in 32 bits.
TEST_F(ReaderTest, LargestSizesThatFitAreAccepted) {
    std::string path = ParamFile("mp_valid.ini")
                           .set("Configuration", "Hidden Size KB", "2147483647")
                           .set("Configuration", "CDROM Size", "2097151")
                           .write();
    ASSERT_EQ(LoadMP(path), Accepted());
    EXPECT_EQ(data.TestOptions.HiddenSectors, 4294967294u);
    EXPECT_EQ(data.TestOptions.CdromSectors, 2097151u * 2048);
}

// Both boundary keys are removed, so that neither can satisfy the reader in place of the other.
TEST_F(ReaderTest, ModeThreeNeedsNoBoundary) {
    std::string path = ParamFile("mp_valid.ini")
                           .set("Extra", "Mode", "3")
                           .remove("Configuration", "Partition Boundary MB")
                           .remove("Configuration", "Secure Partition Boundary MB")
                           .write();
    EXPECT_EQ(LoadMP(path), Accepted());
    // The emptiness test has to come first, as it guards the index.
    EXPECT_TRUE(shown.empty() || shown[0] != "No set partition Boundary");
}

// Leading blanks are dropped before the cut to 11. In the other order the second label would keep
// just nine letters, "ABCDEFGHI".
TEST_F(ReaderTest, VolumeLabelsAreCutToElevenInProduction) {
    std::string path = ParamFile("mp_valid.ini")
                           .set("Misc", "Volume Label", "123456789012")
                           .set("Misc", "Privacy Volume Label", "  ABCDEFGHIJKLMN")
                           .write();
    ASSERT_EQ(LoadMP(path), Accepted());
    EXPECT_EQ(data.VolumeLabel, "12345678901");
    EXPECT_EQ(data.PrivacyVolumeLabel, "ABCDEFGHIJK");
}

// The password is a field of 16 raw bytes. Longer texts are cut, shorter ones are filled up with
// zeros, and one of exactly 16 characters leaves no room for a terminator, so the field must not
// be used as a C string.
TEST_F(ReaderTest, DefaultPasswordIsTakenOnlyWithALockedPartition) {
    struct Case {
        const char* lock;
        const char* password;
        const char* expected;  // the 16 bytes
    };
    const Case cases[] = {
        {"1", "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP"},
        {"1", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
        {"1", "secret", "secret\0\0\0\0\0\0\0\0\0\0"},
        {"0", "secret", "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"},
    };
    for (const Case& c : cases) {
        std::string path = ParamFile("mp_valid.ini")
                               .set("Advance", "Lock Partition", c.lock)
                               .set("Advance", "Default Password", c.password)
                               .write();
        ASSERT_EQ(LoadMP(path), Accepted());
        EXPECT_EQ(data.LockPartition, c.lock[0] == '1' ? 1 : 0);
        // Compares all 16 bytes; a string comparison would stop at the first zero and miss what
        // follows "secret".
        EXPECT_EQ(std::memcmp(data.DefaultPassword, c.expected, 16), 0) << c.password;
    }
}

// The same file is loaded twice and just the customer code changes in between, so the difference
// in both members comes from the code and not from the key.
TEST_F(ReaderTest, AesIsOffForThisCustomerAndOnForOthers) {
    std::string path = ParamFile("mp_valid.ini").set("Advance", "AES Enable", "1").write();
    ASSERT_EQ(LoadMP(path), Accepted());
    EXPECT_EQ(data.AesEnable, 0xFF);
    EXPECT_EQ(data.AesMode, 0);
    BuildInfo.CustomerCode = 0x61;
    ASSERT_EQ(LoadMP(path), Accepted());
    EXPECT_EQ(data.AesEnable, 1);
    EXPECT_EQ(data.AesMode, 3);
}

// 346 is 256 + 90, so its low byte is 90. It must give 0, which means the whole number is compared
// before it is narrowed to the member.
TEST_F(ReaderTest, DieSwitchOptionIsNinetyOrNothing) {
    for (auto [value, expected] : {std::pair{"90", 90}, std::pair{"91", 0}, std::pair{"346", 0}}) {
        ASSERT_EQ(LoadMP(ParamFile("mp_valid.ini").set("Customize Info", "DieSwitchOption", value).write()), Accepted());
        EXPECT_EQ(data.DieSwitchOption, expected) << value;
    }
}

TEST_F(ReaderTest, WaferEraseAllClearsLoadedOnceTheLibraryIsBound) {
    // Set beforehand so that clearing it can be seen.
    data.Loaded = 1;
    std::string path = ParamFile("mp_valid.ini").set("Misc", "Wafer Erase All", "1").write();
    uint8_t result = LoadMP(path);
    ASSERT_EQ(result, Accepted());
    // Accepted() need not be zero. Loaded is cleared and the erase flag taken when the result is
    // 0; with another accepted result both must stay as they were.
    EXPECT_EQ(data.Loaded, result == 0 ? 0 : 1);
    EXPECT_EQ(data.WaferEraseAll, result == 0 ? 1 : 0);
}

}  // namespace
