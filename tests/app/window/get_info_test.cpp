// Get Info: the identity and firmware lines of every attached drive.
#include <cstring>

#include "device/byte_order.h"
#include "device/info_pages.h"
#include "device/protocol.h"
#include "tests/app/window/window_fixture.h"

namespace info = proto::info;

// Presses Get Info on emulated drives and compares the lines in the information list with what the
// drives hold. The expected identity lines are built from a block read straight from the drive, so
// they follow the emulator's data instead of fixed strings. Other tests first change the stored
// block, a page or the fault list, and then look for the lines that depend on it. Message boxes
// are checked too, since a missing drive or a failed read is reported there.
class GetInfoTest : public WindowTest {
protected:
    // The lines are copied while the window still runs, and both buttons must be enabled again by
    // the time OnGetInfo returns.
    std::vector<std::string> getInfo() {
        CTXK461MPDlg w;
        std::vector<std::string> lines;
        run(w, [&] {
            w.OnGetInfo();
            lines = w.InfoList.items();
            EXPECT_TRUE(w.StartButton.isEnabled());
            EXPECT_TRUE(w.GetInfoButton.isEnabled());
        });
        return lines;
    }
    // The lines of one drive as its information block gives them.
    std::vector<std::string> driveLines(char letter) {
        // Zeroed first, so a failed read gives empty texts and not stray bytes.
        uint8_t block[kInfoPageLength] = {};
        EXPECT_EQ(NT_ReadInfoBlock(static_cast<uint8_t>(letter), nullptr, block), 0);
        char vidPid[64];
        // The IDs are little-endian in the block and shown as four upper-case hex digits, padded
        // with zeros: 0x0a1 becomes 0x00A1.
        std::snprintf(vidPid, sizeof vidPid, "VID(0x%04X), PID(0x%04X)", little16(block + info::kVid),
                      little16(block + info::kPid));
        auto text = [&](size_t at, size_t n) {
            // The field has a fixed width and need not end in a zero byte. It is cut at the first
            // zero; when there is none, find gives npos and substr keeps all n characters.
            std::string s(reinterpret_cast<const char*>(block + at), n);
            return s.substr(0, s.find('\0'));
        };
        return {std::string(" ") + letter + ":",
                "====VID/PID===================",
                vidPid,
                "",
                "====SCSI Inquiry Information======",
                "Manufacturer ID: " + text(info::kInquiryVendor, 8),
                "Product ID: " + text(info::kInquiryProduct, 16),
                "Inquiry Revision: " + text(info::kInquiryRevision, 4),
                "",
                "====USB Informations============"};
    }
    // Overwrites part of the stored information block and then replugs the drive. The offset plus
    // the length must stay inside infoBlock, since memcpy does not check it.
    void changeBlock(int i, uint32_t offset, const void* bytes, size_t length) {
        drive(i).adjust([&](emu::DriveState& s) { std::memcpy(s.infoBlock.data() + offset, bytes, length); });
        drive(i).replug();
    }
};

TEST_F(GetInfoTest, OneDriveIsListedWithoutACount) {
    attach(1);
    const std::vector<std::string> lines = getInfo();
    const std::vector<std::string> head = driveLines('D');
    ASSERT_GE(lines.size(), head.size() + 5);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head.size()), head);
    // A search with rfind from position 0 matches only at the start of the line, so the text after
    // the label is left open.
    EXPECT_EQ(lines[head.size()].rfind("Manufacturer: ", 0), 0u);
    EXPECT_EQ(lines[head.size() + 1].rfind("Product: ", 0), 0u);
    EXPECT_EQ(lines[head.size() + 2].rfind("S/N: ", 0), 0u);
    EXPECT_EQ(lines[head.size() + 3], "");
    EXPECT_EQ(lines[head.size() + 4], "=====Firmware Information=======");
    EXPECT_EQ(lines[head.size() + 5].rfind("Mode: ", 0), 0u);
    for (const std::string& line : lines) EXPECT_EQ(line.find("Firmware Version"), std::string::npos) << line;
}

TEST_F(GetInfoTest, ThreeDrivesFollowTheirCountEachAfterAnEmptyLine) {
    attach(3);
    const std::vector<std::string> lines = getInfo();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Total Device : 3");
    EXPECT_EQ(lines[1], "");
    std::vector<size_t> heads;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == " D:" || lines[i] == " E:" || lines[i] == " F:") heads.push_back(i);
    // Stops the test here if a heading is missing, because the lines below index heads up to 2.
    ASSERT_EQ(heads.size(), 3u);
    // The first heading follows the count and one empty line, so it stands at index 2.
    EXPECT_EQ(heads[0], 2u);
    EXPECT_EQ(lines[heads[1] - 1], "");
    EXPECT_EQ(lines[heads[2] - 1], "");
    EXPECT_EQ(lines[heads[1]], " E:");
}

TEST_F(GetInfoTest, DecodedTextsKeepWithinTheirFields) {
    attach(1);
    // The run of letters starts at the manufacturer text and goes on past that field; the product
    // line below shows the same letter.
    const std::string letters(120, 'M');  // no end within reach: only the length bounds the text
    changeBlock(0, info::kManufacturerText, letters.data(), letters.size());
    // A length byte of 255 claims far more than the 24 characters a line may show.
    const uint8_t huge = 0xFF;
    changeBlock(0, info::kManufacturerLength, &huge, 1);
    changeBlock(0, info::kProductLength, &huge, 1);
    changeBlock(0, info::kSerialLength, &huge, 1);
    // With the switch at 0 the line would read "Disable" and the serial number's length would not
    // be tried.
    const uint8_t on = 1;
    changeBlock(0, info::kSerialSwitch, &on, 1);
    for (const std::string& line : getInfo()) {
        if (line.rfind("Manufacturer: ", 0) == 0) {
            EXPECT_EQ(line, "Manufacturer: " + std::string(24, 'M'));
        }
        if (line.rfind("Product: ", 0) == 0) {
            EXPECT_EQ(line, "Product: " + std::string(24, 'M'));
        }
        if (line.rfind("S/N: ", 0) == 0) {
            // Five characters for the label and at most 24 for the number. The text itself is not
            // fixed here, only its length.
            EXPECT_LE(line.size(), 5u + 24u) << line;
        }
    }
}

TEST_F(GetInfoTest, ADriveWithoutSerialNumberShowsDisable) {
    attach(1);
    const uint8_t off = 0;
    changeBlock(0, info::kSerialSwitch, &off, 1);
    const std::vector<std::string> lines = getInfo();
    // The whole line is compared, including the comma and the space at its end.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "S/N: Disable, "), lines.end());
}

TEST_F(GetInfoTest, WithoutDrivesItSaysSoAndLeavesTheList) {
    attach(0);
    backend_.answerNextMessageBox(plat::IDOK);
    // An empty list shows that not even a heading or a count was added before the box.
    EXPECT_TRUE(getInfo().empty());
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"No drive found!"}));
}

// Drives of the domain family read "IF2F" and the security table 12: the AES line follows the
// record's security flags, the NOA line the retry count the device holds.
TEST_F(GetInfoTest, DomainDrivesShowTheAesFunctionAndTheRetryCountOfTable12) {
    attach(2, emu::DriveKind::kDomain);
    for (int i = 0; i < 2; ++i) {
        drive(i).adjust([i](emu::DriveState& s) {
            // The two drives get different flags, so that one of them shows the AES line and the
            // other does not.
            s.pages[proto::kPageIf2f][proto::record::kSecurityFlags] = i == 0 ? 0x01 : 0x04;
            // The count is stored big-endian, 3 on the first drive and 4 on the second, so the two
            // NOA lines can be told apart.
            putBig32(s.pages[proto::kPageIf2r].data() + proto::record::kNumberRetries, 3 + i);
        });
    }
    const std::vector<std::string> lines = getInfo();
    auto count = [&](const std::string& text) { return std::count(lines.begin(), lines.end(), text); };
    EXPECT_EQ(count("AES Function"), 1);
    EXPECT_EQ(count("NOA: 3"), 1);
    EXPECT_EQ(count("NOA: 4"), 1);
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(GetInfoTest, AFailedTable12ReadShowsGetNoaAndAZeroCount) {
    attach(1, emu::DriveKind::kDomain);
    emu::Fault fault;
    // Only the opcode is set; the other members of the fault keep their defaults.
    fault.opcode = proto::kOpSecurity;
    drive(0).addFault(fault);
    backend_.answerNextMessageBox(plat::IDOK);
    const std::vector<std::string> lines = getInfo();
    // The failure does not end the listing: the box is answered and the NOA line still appears,
    // with a count of 0.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "NOA: 0"), lines.end());
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Get NOA"}));
}
