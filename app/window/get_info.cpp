// Get Info: every attached drive's identity and firmware data from its pages, in the list.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "records/globals.h"
#include "app/window/main_window.h"
#include "device/byte_order.h"
#include "device/command_send.h"
#include "device/discovery.h"
#include "device/info_pages.h"
#include "device/model_names.h"
#include "device/page_checks.h"
#include "device/partition_modes.h"
#include "device/security_commands.h"
#include "device/timing_library.h"
#include "platform/sys/messagebox.h"
#include "resources/string_table.h"

namespace {

namespace info = proto::info;

constexpr uint16_t kControllerCodeK457 = 0x5704;
constexpr uint16_t kControllerCodeK458 = 0x5804;
constexpr size_t kDescriptorChars = 24;  // what a manufacturer or product field holds

// The 600-byte buffer bounds the text: output past 599 characters is cut, not overrun.
std::string Format(const char* fmt, auto... args) {
    char text[600];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

// The field needs no terminator: count bytes are copied first and then cut at the first NUL, and a
// field without one gives all count characters.
std::string Chars(const uint8_t* page, size_t at, size_t count) {
    std::string text(reinterpret_cast<const char*>(page + at), count);
    return text.substr(0, text.find('\0'));
}

// A string descriptor kept one byte per character: (length - 2) / 2 characters, never more than
// its field holds.
std::string DescriptorText(const uint8_t* page, size_t lengthAt, size_t textAt) {
    // The test for 2 guards the subtraction: a length of 0 would give (0 - 2) / 2 = -1, which as a
    // size_t is huge and would come out of the min as 24 characters. A length of 18 gives 8
    // characters, and 60 gives 29, held to 24.
    const uint8_t length = page[lengthAt];
    const size_t count = std::min<size_t>(length >= 2 ? (length - 2) / 2 : 0, kDescriptorChars);
    return Chars(page, textAt, count);
}

// The family of the firmware's FC2 code, as the pair table maps it (10 or 11); 0 when the code is
// not in the table.
int FamilyOf(uint8_t code) {
    // LookupPairTable reports success as 0, so family counts only then.
    uint8_t family = 0;
    return LookupPairTable(code, &family) == 0 ? family : 0;
}

bool FirmwareLinesShown(uint16_t customerCode) {
    return customerCode != 0 && customerCode != 0x83 && customerCode != 0x90 && customerCode != 0xB4;
}

}  // namespace

// Finds the drives, then for each one reads its pages, builds its text in InfoText and hands that
// to the list before going on to the next. Once the buttons are switched off, each way out has to
// switch them on again, so a new early return needs the same call.
void CTXK461MPDlg::OnGetInfo() {
    if (ParameterData.Running) {
        return;
    }
    LoadTimingLibrary();
    EnableStartButtons(0);
    TSlotTable table;
    if (FindDevices(&table, 0, "", HubPorts.data()) != 0 || table.Count == 0) {
        plat::messageBox(LoadResString(177), "TXK461MP");
        EnableStartButtons(1);
        return;
    }
    // The old lines go only after a search that found drives; a failed search returns above and
    // leaves them.
    InfoText.clear();
    ClearInfoList();
    // The count is not listed yet: it waits in InfoText and goes out ahead of the first drive
    // whose pages can be read.
    if (table.Count > 1) {
        InfoText = std::string(LoadResString(196)) + Format(" %d", table.Count) + "\n\n";
    }
    for (int s = 0; s < table.Count; ++s) {
        TSlotData& rec = table.Slots[s];
        const uint8_t letter = rec.DriveLetters[0];
        // At most 8 letters are taken, whatever LetterCount says.
        const std::string letters(reinterpret_cast<const char*>(rec.DriveLetters), std::min<int>(rec.LetterCount, 8));
        uint8_t* block = rec.InfoPage;
        // A drive whose first block cannot be read is passed over without a message, while a
        // failure of the later info pages ends the whole command.
        if (NT_ReadInfoBlock_All(kSelectLetter, letter, nullptr, block) != 0) {
            continue;
        }
        bool noFirmware = false;
        int family = 0;
        // Without burner firmware the code is not looked up and family stays 0, which also keeps
        // the drive out of the steps for family 11 below. With it, a code the table does not know
        // ends the command; the lines of earlier drives stay in the list.
        if (IsBurnerFirmware(kSelectLetter, letter) == 0) {
            noFirmware = true;
        } else if ((family = FamilyOf(block[info::kFlashCountCode])) == 0) {
            EnableStartButtons(1);
            return;
        }
        uint8_t* infoPage = rec.InfoBuffer;
        uint8_t if2f[kInfoPageLength] = {};
        // The second page is read only for family 11, so if2f keeps its zeros for other drives.
        if (NT_ReadInfoBlock(letter, proto::kPageInfo, infoPage) != 0 ||
            (family == 11 && NT_ReadInfoBlock(letter, proto::kPageIf2f, if2f) != 0)) {
            plat::messageBox(LoadResString(186), "TXK461MP");
            EnableStartButtons(1);
            return;
        }
        // t is InfoText itself, not a copy. Each line must end with a line feed, because
        // AddInfoLines drops a last piece without one.
        std::string& t = InfoText;
        t += " " + letters + ":" + "\n";
        t += "====VID/PID===================\n";
        t += Format("VID(0x%04X), PID(0x%04X)\n", little16(block + info::kVid), little16(block + info::kPid));
        if (family == 11) {
            t += Format("HID VID(0x%04X), HID PID(0x%04X)\n", little16(infoPage + 204), little16(infoPage + 206));
        }
        t += "\n====" + std::string(LoadResString(187)) + "======\n";
        t += std::string(LoadResString(188)) + ": " + Chars(block, info::kInquiryVendor, 8) + "\n";
        t += std::string(LoadResString(189)) + ": " + Chars(block, info::kInquiryProduct, 16) + "\n";
        t += std::string(LoadResString(107)) + " " + Chars(block, info::kInquiryRevision, 4) + "\n\n====";
        t += std::string(LoadResString(190)) + "============\n";
        t += std::string(LoadResString(103)) + " " + DescriptorText(block, info::kManufacturerLength, info::kManufacturerText) + "\n";
        t += std::string(LoadResString(104)) + " " + DescriptorText(block, info::kProductLength, info::kProductText) +
             "\nS/N: ";
        // A zero switch byte puts a fixed text in place of the serial number, and nothing is
        // decoded.
        if (block[info::kSerialSwitch] == 0) {
            t += std::string(LoadResString(191)) + ", ";
        } else {
            char serial[kSerialTextSize] = {};
            DecodeSerialText(block, serial, sizeof serial);
            t += serial;
        }
        t += "\n\n=====" + std::string(LoadResString(192)) + "=======\n";
        const uint16_t controller = little16(block + info::kControllerCode);
        if (FirmwareLinesShown(BuildInfo.CustomerCode)) {
            // The year byte is printed behind "200": bytes 8, 3 and 7 give 2008-03-07.
            t += Format("%s: 200%1d-%02d-%02d\n", LoadResString(116), block[info::kFirmwareYear],
                        block[info::kFirmwareMonth], block[info::kFirmwareDay]);
            const std::string model = CICName().GetICName(controller, block[info::kFirmwareMajor], block[info::kFirmwareMinor]);
            t += Format("%s: %2X.%02X.%02X (%s)\n", LoadResString(115), block[info::kFirmwareMajor],
                        block[info::kFirmwareMinor], block[info::kFirmwareBuild], model.c_str());
        }
        // Device mode 8 is shown as 26 when the info page holds 0x1A, which is 26 in decimal;
        // otherwise the block's own byte is shown.
        const int mode = block[info::kDeviceMode] == 8 && infoPage[info::kMode] == 0x1A ? 26 : block[info::kDeviceMode];
        t += Format("%s %d\n", LoadResString(125), mode);
        if (controller == kControllerCodeK457 || controller == kControllerCodeK458) {
            t += Format("FC1:FC2 = %2X : %02X\n", block[info::kFlashType], block[info::kFlashCountCode]);
        }
        // Bytes 0 and 0xFF at 143 mean no version line. The two bytes below are printed one half
        // at a time: 3, 0x12 and 0x0A at 143, 142 and 141 give "3.12.0A".
        if (block[143] != 0 && block[143] != 0xFF) {
            t += Format("MP ver: %d.%d%d.%d%X\n", block[143], block[142] >> 4, block[142] & 0xF, block[141] >> 4,
                        block[141] & 0xF);
        }
        if (family == 11) {
            // Either of the two low bits is enough for the line.
            if (if2f[129] & 0x03) {
                t += "AES Function\n";
            }
            uint8_t table12[proto::sec::kTableRetriesLength];
            // This failure does not end the command: after the message the zeroed table makes the
            // line below show 0, and the drive's other lines are still listed.
            if (NT_SecReadTable(letter, proto::sec::kTableRetries, table12, sizeof table12) != 0) {
                std::memset(table12, 0, sizeof table12);
                plat::messageBox(LoadResString(3217), "TXK461MP");
                EnableStartButtons(1);
            }
            t += Format("%s %d\n", LoadResString(131),
                        static_cast<int>(little32(table12 + proto::sec::kTableRetriesCount)));
        }
        if (noFirmware) {
            t += std::string(LoadResString(195)) + "\n";
        }
        // Starting again from a lone line feed keeps this drive's lines from being added twice and
        // puts an empty line before the next drive.
        AddInfoLines(InfoList, InfoText);
        InfoText = "\n";
    }
    EnableStartButtons(1);
}
