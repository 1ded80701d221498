/*
 * Reads and writes a drive's information pages with vendor commands. Small builders fill in the
 * command bytes, and the public calls pass the result with a buffer to a sender that reaches the
 * drive by letter, by selector or by open handle. A null buffer is refused before anything is
 * sent. NT_SetInfoModeByte builds on these calls: it reads a page, checks it, changes it and
 * writes it back.
 */
#include "device/info_pages.h"

#include <cstring>

#include "device/command_send.h"
#include "device/protocol.h"
#include "platform/sys/clock.h"

namespace {

// The tag that precedes each word of the paired write.
constexpr uint8_t kPairTag0 = 0xC6;
constexpr uint8_t kPairTag1 = 0x6C;
constexpr uint32_t kPairTimeoutSeconds = 20;
constexpr uint32_t kBlock2PauseMs = 10;
constexpr uint32_t kModeBytePauseMs = 500;
constexpr uint32_t kModeByteClearedOffset = 502;
constexpr uint32_t kModeByteClearedLength = 10;

Cdb readPageCdb(const char* name) {
    Cdb cdb = Cdb(kCdb12)
                  .set(0, proto::kOpVendor)
                  .set(1, proto::kSubReadInfoBlock)
                  .set(8, proto::kReadInfoFlag);
    if (name != nullptr)
        cdb.text(proto::kPageNameOffset, name, strnlen(name, proto::kPageNameLength));
    return cdb;
}

Cdb writeBlockCdb(uint8_t length, uint8_t which) {
    return Cdb(length).set(0, proto::kOpVendor).set(1, proto::kSubWriteInfoBlock).set(2, which);
}

Cdb infoPairCdb(uint16_t wordA, uint16_t wordB) {
    Cdb cdb = writeBlockCdb(kCdb16, proto::kWriteInfoPage);
    // Zero means "no word": its tag is left out as well, so a word of value 0 cannot be sent.
    // wordB keeps its place at byte 7 even when wordA is absent.
    if (wordA != 0) cdb.set(3, kPairTag0).set(4, kPairTag1).big16(5, wordA);
    if (wordB != 0) cdb.set(7, kPairTag0).set(8, kPairTag1).big16(9, wordB);
    return cdb;
}

int writeBlock(uint8_t letter, uint8_t which, uint32_t length, const uint8_t* buffer) {
    if (buffer == nullptr) return kResultRefused;
    // The sender takes one non-const buffer type for both directions, hence the cast; kDataOut
    // marks this as a write.
    return SendToLetter(letter, writeBlockCdb(kCdb12, which), kDataOut, length,
                        const_cast<uint8_t*>(buffer));
}

}  // namespace

int NT_ReadInfoBlock(uint8_t letter, const char* name, uint8_t* buffer) {
    if (buffer == nullptr) return kResultRefused;
    std::memset(buffer, 0, kInfoPageLength);
    return SendToLetter(letter, readPageCdb(name), kDataIn, kInfoPageLength, buffer);
}

int NT_ReadInfoBlock_All(int selector, int letterOrDrive, const char* name, uint8_t* buffer) {
    if (buffer == nullptr) return kResultRefused;
    std::memset(buffer, 0, kInfoBlockLength);
    return SendBySelector(selector, letterOrDrive, readPageCdb(name), kDataIn, kInfoPageLength,
                          buffer);
}

int NT_WriteInfoBlock(uint8_t letter, const uint8_t* buffer) {
    return writeBlock(letter, proto::kWriteInfoPage, kInfoBlockLength, buffer);
}

int NT_WriteTempInfoBlock(uint8_t letter, const uint8_t* buffer) {
    return writeBlock(letter, proto::kWriteTempInfoBlock, kInfoBlockLength, buffer);
}

int NT_WriteInfoBlock2(uint8_t letter, const uint8_t* buffer) {
    if (buffer == nullptr) return kResultRefused;
    int result = writeBlock(letter, proto::kWriteInfoPair, kInfoBlock2Length, buffer);
    // The pause follows a failed send too; the result is kept from before it.
    plat::sleepMs(kBlock2PauseMs);
    return result;
}

int NT_WriteInfoPair(uint8_t letter, uint16_t wordA, uint16_t wordB, uint8_t* buffer) {
    if (buffer == nullptr) return kResultRefused;
    // The words travel in the command bytes and the data sent is all zeros, so the caller's buffer
    // contents are lost.
    std::memset(buffer, 0, kInfoBlockLength);
    return SendToLetter(letter, infoPairCdb(wordA, wordB), kDataOut, kInfoBlockLength, buffer,
                        kPairTimeoutSeconds);
}

int NT_WriteInfoPairByHandle(const DeviceHandle& handle, uint16_t wordA, uint16_t wordB,
                             uint8_t* buffer) {
    if (buffer == nullptr) return kResultRefused;
    std::memset(buffer, 0, kInfoBlockLength);
    return SendOnHandle(handle, infoPairCdb(wordA, wordB), kDataOut, kInfoBlockLength, buffer,
                        kPairTimeoutSeconds);
}

int NT_SetInfoModeByte(uint8_t letter, uint8_t value) {
    uint8_t page[kInfoPageLength] = {};
    if (NT_ReadInfoBlock_All(kSelectLetter, letter, proto::kPageInfo, page) != 0) return 1;
    // Without an info page there is no mode byte to change: asking for 0xFF counts as done, any
    // other value as error 2.
    if (std::memcmp(page, proto::kNoInfoText, proto::kNoInfoLength) == 0) return value == 0xFF ? 0 : 2;
    // Keeps a page without the signature from being changed and written back.
    if (std::memcmp(page + proto::info::kSignature, proto::kSignature, proto::kSignatureLength) != 0)
        return 3;
    page[proto::info::kMode] = value;
    // Clears bytes 502 to 511.
    std::memset(page + kModeByteClearedOffset, 0, kModeByteClearedLength);
    if (NT_WriteInfoBlock(letter, page) != 0) return 4;
    plat::sleepMs(kModeBytePauseMs);
    return 0;
}

bool HasPageSignature(const uint8_t* page) {
    return std::memcmp(page + proto::info::kSignature, proto::kSignature, proto::kSignatureLength) == 0;
}
