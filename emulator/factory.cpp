/*
 * Builds the state of a new drive by filling a zeroed information block with descriptors, serial
 * and firmware fields, then adding an "RD" page and the flash's identity. The geometry constants
 * go into both the page and the state, so that formatted and physical size agree. putSerial and
 * readSerial share one interleaved layout and must change together.
 */
#include "emulator/factory.h"

#include <cstdio>
#include <cstring>

#include "device/byte_order.h"

namespace emu {
namespace {

using namespace proto::info;

// Pads with blanks and writes no terminating zero: "USB DISK 2.0" in a width of 16 ends in four
// blanks, and longer text is cut.
void putText(Page& page, uint32_t at, const char* text, size_t width) {
    size_t n = std::strlen(text);
    std::memset(page.data() + at, ' ', width);
    std::memcpy(page.data() + at, text, n < width ? n : width);
}

void putDescriptors(Page& b) {
    const uint8_t device[18] = {0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0, 0, 0, 0,
                                0x00, 0x01, 0x01, 0x02, 0x03, 0x01};
    std::memcpy(b.data(), device, sizeof device);
    putLittle16(b.data() + kVid, kFactoryVid);
    putLittle16(b.data() + kPid, kFactoryPid);
    const uint8_t language[4] = {0x04, 0x03, 0x09, 0x04};
    std::memcpy(b.data() + 18, language, sizeof language);
    // The length counts two header bytes and two bytes per character, 18 for 8 characters, though
    // putText stores one byte for each.
    b[kManufacturerLength] = 2 + 2 * 8;
    b[kManufacturerLength + 1] = 0x03;
    putText(b, kManufacturerText, "", 8);
    b[kProductLength] = 2 + 2 * 12;
    b[kProductLength + 1] = 0x03;
    putText(b, kProductText, "USB DISK 2.0", 12);
}

void putFirmware(Page& b) {
    const uint8_t firmware[8] = {0x01, 0x20, 0x00, 9, 6, 15, 0x02, 0x01};
    std::memcpy(b.data() + kFirmwareMajor, firmware, sizeof firmware);
    putText(b, kInquiryProduct, "USB DISK 2.0", 16);
    b[kFlashDeviceId] = kFactoryFlashDeviceId;
    putText(b, kInquiryVendor, "", 8);
    putText(b, kInquiryRevision, "VOLK", 4);
    std::memcpy(b.data() + proto::info::kSignature, proto::kSignature, proto::kSignatureLength);
    b[203] = 0x07;
    b[kUsbPort] = 0x20;
    putLittle16(b.data() + kControllerCode, proto::kControllerCodeK461);
    b[kDeviceMode] = 0xFF;
    b[kFlashParam] = 0x22;
    putLittle16(b.data() + kFirmwareSignature, kFirmwareSignatureWord);
    b[kFirmwareForm] = 1;
    b[kFirmwareFormMinor] = 0x20;
    b[kControllerType] = kControllerTypeMain;
}

Page factoryRdPage() {
    using namespace proto::rd;
    Page rd{};
    rd[kValid] = kRdValid;
    rd[kChips] = 1;
    putLittle16(rd.data() + kPagesPerBlock, 64);
    putLittle16(rd.data() + kUnitSectors, kFactoryUnitSectors);
    putLittle16(rd.data() + kBlocksPerChip, kFactoryBlocks);
    rd[kPreformatSupport] = 'S';
    rd[kPreformatSupport + 1] = 'W';
    rd[kPreformatSupport + 2] = 2;
    // 8192 blocks of 256 sectors at interleave 1 make 2097152 sectors, or 1 GB, the same as
    // physicalSectors gives for the new state.
    putLittle16(rd.data() + kBlocksPerCe, kFactoryBlocks);
    putLittle16(rd.data() + kDie0Blocks, kFactoryBlocks);
    rd[kInterleave] = 1;
    return rd;
}

}  // namespace

std::string factorySerial(int index) {
    char text[16];
    // Index 0 gives "E46100000001".
    std::snprintf(text, sizeof text, "E461%08d", index + 1);
    return text;
}

void putSerial(Page& page, const std::string& serial) {
    size_t n = serial.size() < kSerialMaxChars ? serial.size() : kSerialMaxChars;
    std::memset(page.data() + kSerialText, 0, 2 * 12);
    page[kSerialLength] = static_cast<uint8_t>(2 + 2 * n);
    page[kSerialType] = 0x03;
    // The first 12 characters take the even bytes, the next 12 the odd ones: character 13 lands at
    // offset 3. A serial of up to 12 characters thus leaves the odd bytes 0.
    for (size_t i = 0; i < n; ++i) page[kSerialText + (i % 12) * 2 + i / 12] = serial[i];
}

std::string readSerial(const Page& page) {
    // A length below 2 would turn into a huge count in the subtraction below.
    if (page[kSerialSwitch] == 0 || page[kSerialLength] < 2) return "";
    size_t n = (page[kSerialLength] - 2) / 2;
    // Keeps a damaged length byte from leading the loop past the text field.
    if (n > kSerialMaxChars) n = kSerialMaxChars;
    std::string serial;
    for (size_t i = 0; i < n; ++i) {
        char c = static_cast<char>(page[kSerialText + (i % 12) * 2 + i / 12]);
        if (c == 0) break;
        serial += c;
    }
    return serial;
}

DriveState factoryNewState(int index) {
    DriveState s;
    putDescriptors(s.infoBlock);
    putSerial(s.infoBlock, factorySerial(index));
    putFirmware(s.infoBlock);
    s.pages[proto::kPageRd] = factoryRdPage();
    s.flashId = {0xEC, kFactoryFlashDeviceId, 0x51, 0x95, 0x58, 0x00, 0x00, 0x00, 0x00};
    s.chipEnables = 1;
    s.physicalBlocks = kFactoryBlocks;
    return s;
}

}  // namespace emu
