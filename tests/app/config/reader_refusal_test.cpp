// Every kind of refusal stops the read at its key with that key's label.
#include "app/config/parameter_error_labels.h"
#include "reader_fixture.h"

namespace {

// A null value is kept apart from "", which leaves the key in the file with nothing after the
// equals sign; both are tested.
constexpr const char* Remove = nullptr;

struct Refusal {
    const char* section;
    const char* key;
    const char* value;  // Remove: the key is taken out
    uint8_t code;
};

// Names the failing case in the test report. The null value of a removed key has to be replaced by
// a text, because streaming a null character pointer is undefined.
std::ostream& operator<<(std::ostream& os, const Refusal& r) {
    return os << "[" << r.section << "] " << r.key << "=" << (r.value ? r.value : "(missing)");
}

// Starts from a fresh copy of a valid fixture and changes a single key, so a refusal can only come
// from that key. Returns the path of the written file.
std::string withChange(const char* fixture, const Refusal& r) {
    ParamFile f(fixture);
    if (r.value) f.set(r.section, r.key, r.value);
    else f.remove(r.section, r.key);
    return f.write();
}

// Two classes with the same base let the two kinds of file have separate tables of cases;
// GoogleTest builds a new object, and with it a new record, for each case.
class MPRefusal : public ReaderTest, public ::testing::WithParamInterface<Refusal> {};
class QCRefusal : public ReaderTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(MPRefusal, StopsAtTheKeyWithItsLabel) {
    const Refusal& r = GetParam();
    uint8_t code = LoadMP(withChange("mp_valid.ini", r));
    EXPECT_EQ(code, r.code) << ParameterErrorLabels[code];
}

TEST_P(QCRefusal, StopsAtTheKeyWithItsLabel) {
    // Has to be set before the load. The code must not be one for which FirmwareChecksOff is true,
    // or the firmware version rows would have nothing to refuse. The fixture's destructor puts the
    // old code back.
    BuildInfo.CustomerCode = 0x61;  // a customer whose QC checks the firmware release
    const Refusal& r = GetParam();
    uint8_t code = LoadQC(withChange("qc_valid.ini", r));
    EXPECT_EQ(code, r.code) << ParameterErrorLabels[code];
}

using E = Refusal;
namespace PE = ParameterError;

// Many values sit just past a limit: 256 for a byte, 65536 for 16 bits, 17 characters for the
// product name and 9 for the manufacturer. 2147483648 KB is 4294967296 sectors and 2097152 MB is
// the same, one more than 32 bits hold. 258 would turn into 2 if it were cut to a byte. The
// maker's name is refused in any mix of cases, also with more text after it. The secure boundary
// shares the label of the partition boundary.
INSTANTIATE_TEST_SUITE_P(
    Keys, MPRefusal,
    ::testing::Values(
        E{"Advance", "FC1", Remove, PE::FC1}, E{"Advance", "FC1", "", PE::FC1}, E{"Advance", "FC1", "256", PE::FC1},
        E{"Advance", "FC2", "0x100", PE::FC2}, E{"Customize Info", "FormatType", "", PE::Unknown},
        E{"Customize Info", "FormatType", "300", PE::Unknown}, E{"Customize Info", "USB VID", Remove, PE::UsbVid},
        E{"Customize Info", "USB VID", "0x10000", PE::UsbVid}, E{"Customize Info", "USB VID", "-1", PE::UsbVid},
        E{"Customize Info", "USB PID", "70000", PE::UsbPid},
        E{"Customize Info", "String Product Name", "12345678901234567", PE::ProductName},
        E{"Customize Info", "String Product Name", "TARNEX Disk", PE::ProductName},
        E{"Customize Info", "String Product Name", "tarnex", PE::ProductName},
        E{"Customize Info", "String Product Name", "TaRnExDisk", PE::ProductName},
        E{"Customize Info", "String Manufacturer Name", "123456789", PE::ManufacturerName},
        E{"Customize Info", "String Manufacturer Name", "Tarnex", PE::ManufacturerName},
        E{"Customize Info", "Inquiry Version", "1.0000", PE::InquiryVersion},
        E{"Configuration", "Total Slots", "65536", PE::TotalSlots},
        // A value past 32 bits is refused, not wrapped to 0.
        E{"Configuration", "Total Slots", "4294967296", PE::TotalSlots},
        E{"Configuration", "Flash", "0x10000", PE::Flash}, E{"Configuration", "Flash Pieces", "256", PE::FlashPieces},
        // Sizes whose sectors do not fit 32 bits, and negative sizes.
        E{"Configuration", "Hidden Size KB", "2147483648", PE::HiddenSize},
        E{"Configuration", "Hidden Size KB", "-1", PE::HiddenSize},
        E{"Customize Info", "Start Serial Number", "65536", PE::StartSerialNumber},
        E{"Customize Info", "End Serial Number", "0x10000", PE::EndSerialNumber},
        E{"Configuration", "Reset Serial Number", "300", PE::ResetSerialNumber}, E{"Extra", "Mode", Remove, PE::Mode},
        E{"Extra", "Mode", "256", PE::Mode},
        E{"Configuration", "Partition Boundary MB", "1000000000", PE::PartitionBoundary},
        E{"Configuration", "Partition Boundary MB", "2097152", PE::PartitionBoundary},
        E{"Configuration", "Partition Boundary MB", "-5", PE::PartitionBoundary},
        E{"Configuration", "Secure Partition Boundary MB", "2097152", PE::PartitionBoundary},
        E{"Configuration", "CDROM Size", "2097152", PE::CdromSize},
        E{"Configuration", "CDROM Size", "999999999", PE::CdromSize},
        E{"Customize Info", "PC Number", "256", PE::PCNumber}, E{"Configuration", "File System 1", "1", PE::FileSystem1},
        E{"Configuration", "File System 2", "258", PE::FileSystem2}, E{"Firmware", "ISP", "256", PE::Isp},
        E{"TestItemOption", "Do HW Lock test", "2", PE::DoHWLockTest}, E{"Advance", "AES Enable", "2", PE::AesEnable},
        E{"Advance", "Lock Partition", "2", PE::LockPartition}, E{"Advance", "HID PID", "0x10000", PE::HidPid},
        E{"Advance", "Number Retries", "0", PE::NumberRetries}, E{"Advance", "Number Retries", "2", PE::NumberRetries},
        E{"Advance", "Number Retries", "256", PE::NumberRetries}, E{"Misc", "Erase All", "256", PE::Unknown},
        // A text that is no number is refused as an out-of-range number is, never read as 0.
        E{"Customize Info", "USB VID", "hello", PE::UsbVid}, E{"Customize Info", "USB PID", "-", PE::UsbPid},
        E{"Advance", "FC1", "zz", PE::FC1}, E{"Configuration", "Total Slots", "sixteen", PE::TotalSlots},
        E{"Customize Info", "PC Number", "x7", PE::PCNumber}, E{"Configuration", "Hidden Size KB", "KB", PE::HiddenSize},
        E{"Customize Info", "FormatType", "fat", PE::Unknown},
        // Numbers the run reads for itself have no label of their own.
        E{"Configuration", "Cluster Size", "abc", PE::Unknown}, E{"Configuration", "MBR", "yes", PE::Unknown},
        E{"Misc", "Make Report", "no", PE::Unknown}, E{"Customize Info", "Serial Number", "abc", PE::Unknown},
        E{"TestItemOption", "Do Preformat Test", "on", PE::Unknown}));

// The firmware version rows each break the form in another way: one dot too few, an empty first
// part, an empty last part, four parts, and three parts that are too long together. The year is
// refused as "0", as an empty text and with four digits. Month is tried on both sides of its
// range, 0 and 13, and day just above it with 32. The volume label row has 12 characters.
INSTANTIATE_TEST_SUITE_P(
    Keys, QCRefusal,
    ::testing::Values(E{"Advance", "FC1", Remove, PE::FC1}, E{"QC", "USB VID", "0x10000", PE::UsbVid},
                      E{"QC", "USB PID", "65536", PE::UsbPid},
                      E{"QC", "USB Product String", "12345678901234567", PE::ProductName},
                      E{"QC", "USB Manufacturer String", "123456789", PE::ManufacturerName},
                      E{"QC", "Inquiry Version", "123456", PE::InquiryVersion},
                      E{"Misc", "Volume Label", "123456789012", PE::VolumeLabel},
                      E{"QC", "Firmware Version", "", PE::FirmwareVersion},
                      E{"QC", "Firmware Version", "1.02", PE::FirmwareVersion},
                      E{"QC", "Firmware Version", ".1.2", PE::FirmwareVersion},
                      E{"QC", "Firmware Version", "1.2.", PE::FirmwareVersion},
                      E{"QC", "Firmware Version", "1.2.3.4", PE::FirmwareVersion},
                      E{"QC", "Firmware Version", "123.456.7", PE::FirmwareVersion},
                      E{"QC", "Year", "0", PE::Year}, E{"QC", "Year", "", PE::Year}, E{"QC", "Year", "2026", PE::Year},
                      E{"QC", "Month", "13", PE::Month}, E{"QC", "Month", "0", PE::Month},
                      E{"QC", "Day", "32", PE::Day}, E{"Configuration", "CDROM Size", "2097152", PE::CdromSize},
                      E{"Advance", "Number Retries", "1", PE::NumberRetries},
                      E{"QC", "USB VID", "hello", PE::UsbVid}, E{"Configuration", "Cluster Size", "big", PE::Unknown}));

// Modes 7 and 8 need a boundary to split at. With both keys gone the operator gets a message box
// as well as the error code, and the fixture's handler records its text instead of showing it.
TEST_F(ReaderTest, BothBoundariesMissingInASplitModeIsRefusedWithAMessage) {
    for (const char* mode : {"7", "8"}) {
        // The list grows over the whole test, so without this the second mode would find two
        // messages and fail the count below.
        shown.clear();
        std::string path = ParamFile("mp_valid.ini")
                               .set("Extra", "Mode", mode)
                               .remove("Configuration", "Partition Boundary MB")
                               .remove("Configuration", "Secure Partition Boundary MB")
                               .write();
        EXPECT_EQ(LoadMP(path), ParameterError::PartitionBoundary) << "mode " << mode;
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], "No set partition Boundary");
    }
}

// The old values must vanish although the file's own FC1 (0x1F) and the other keys are valid. If
// the conversion had started before the bad "Erase All" was found, FC1 would be 31 here instead of
// 0.
TEST_F(ReaderTest, ARefusalLeavesTheMembersNotYetConvertedAtTheirResetValues) {
    data.FC1 = 9;
    data.VolumeLabel = "OLD";
    EXPECT_EQ(LoadMP(ParamFile("mp_valid.ini").set("Misc", "Erase All", "256").write()), ParameterError::Unknown);
    EXPECT_EQ(data.FC1, 0);
    EXPECT_EQ(data.VolumeLabel, "");
}

}  // namespace
