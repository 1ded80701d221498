/*
 * Builds the CDBs of four vendor commands and passes them to the shared send helpers, whose result
 * goes back unchanged. Only NT_Vendor0D transfers data. NT_Preformat writes its CDB in layers
 * where several options share bytes, so the order of its steps decides which option wins; the
 * other commands have fixed layouts.
 */
#include "device/preformat_command.h"

#include "device/command_send.h"
#include "device/controller_codes.h"
#include "device/protocol.h"

namespace {

constexpr uint32_t kPreformat12TimeoutSeconds = 40;
constexpr uint32_t kBurnerEraseTimeoutSeconds = 30;
constexpr uint32_t kShortSignatureMarkOffset = 398;
constexpr uint8_t kShortSignatureMark = 'T';
constexpr size_t kShortSignatureLength = 3;
constexpr uint8_t kFlagDMarker = 0x96;
constexpr uint8_t kFlagCMarker = 0x70;
constexpr uint8_t kFlagAMarker = 0xAD;
constexpr uint8_t kFlagBMarker = 0xC2;
constexpr uint8_t kVendor0DSelect = 0x01;
constexpr uint32_t kVendor0DReplyLength = 8;

Cdb preformatCdb(uint8_t length, uint8_t subCode) {
    return Cdb(length).set(0, proto::kOpVendor).set(1, proto::kSubPreformat).set(2, subCode);
}

Cdb& signature(Cdb& cdb) { return cdb.text(3, proto::kSignature, proto::kSignatureLength); }

// A non-zero word goes behind its tag byte.
void taggedWord(Cdb& cdb, size_t tagAt, uint16_t word) {
    // Zero means no word and leaves both tag and word bytes alone. With tagAt 6, the tag goes to
    // byte 6 and the word to bytes 7 and 8.
    if (word != 0) cdb.set(tagAt, proto::kPreformatWordTag).big16(tagAt + 1, word);
}

void plainWord(Cdb& cdb, size_t at, uint16_t word) {
    if (word != 0) cdb.big16(at, word);
}

// The later models of the series that shares the K606's low code byte.
bool laterK606Series(uint16_t code) {
    // The low byte must match and the high byte must be greater, so the K606 itself is excluded.
    return (code & 0xFF) == (ControllerCodeK606 & 0xFF) && (code >> 8) > (ControllerCodeK606 >> 8);
}

}  // namespace

// Later writes replace earlier ones. layoutWords is null or points to five words, and a zero word
// leaves whatever an earlier step put in its bytes.
int NT_Preformat(const DeviceHandle& handle, uint8_t subCode, int signatureFlag, int,
                 uint16_t word, const uint16_t* layoutWords, int flagA, int flagB, int flagC,
                 const TSlotData& slot, int flagD) {
    Cdb cdb = preformatCdb(kCdb16, subCode);
    // A non-zero layoutWords[1] later puts its tag over this marker in byte 11.
    if (flagD) cdb.set(11, kFlagDMarker);
    if (signatureFlag) {
        // The slot's information buffer must be filled before the call when signatureFlag is set,
        // as its byte at 398 picks the short or the full signature.
        if (slot.InfoBuffer[kShortSignatureMarkOffset] == kShortSignatureMark)
            cdb.text(3, proto::kSignatureShort, kShortSignatureLength);
        else
            signature(cdb);
    }
    if (flagC) cdb.set(9, kFlagCMarker);
    taggedWord(cdb, 6, word);
    if (layoutWords != nullptr) {
        // Takes the place of word in bytes 6 to 8 when non-zero; otherwise word stands.
        taggedWord(cdb, 6, layoutWords[0]);
        taggedWord(cdb, 11, layoutWords[1]);
        // Bytes 4 and 5 also belong to the short signature, so a non-zero word here leaves only
        // its first character.
        plainWord(cdb, 4, layoutWords[2]);
        plainWord(cdb, 9, layoutWords[3]);
        plainWord(cdb, 14, layoutWords[4]);
    }
    // Comes after flagC and layoutWords[3] because it takes over bytes 9 and 10 from both.
    if (laterK606Series(slot.IcId) && flagA)
        cdb.set(9, proto::kPreformatWordTag).set(10, kFlagAMarker);
    // Replaces just the first byte of layoutWords[4]; byte 15 keeps the second.
    if (flagB) cdb.set(14, kFlagBMarker);
    return SendOnHandle(handle, cdb, kDataOut, 0, nullptr, kPreformatTimeoutSeconds);
}

int NT_Preformat12(uint8_t letter, uint8_t subCode, int signatureFlag) {
    Cdb cdb = preformatCdb(kCdb12, subCode);
    if (signatureFlag) signature(cdb);
    return SendToLetter(letter, cdb, kDataOut, 0, nullptr, kPreformat12TimeoutSeconds);
}

int NT_Vendor0D(uint8_t letter, uint8_t argument) {
    // Receives the eight bytes the command returns, which are then dropped; the caller learns only
    // the result code.
    uint8_t reply[kVendor0DReplyLength];
    Cdb cdb = Cdb(kCdb12)
                  .set(0, proto::kOpDiskStatus)
                  .set(5, kVendor0DSelect)
                  .set(10, proto::kVendor0DGuard)
                  .set(11, argument);
    return SendToLetter(letter, cdb, kDataIn, sizeof reply, reply);
}

// blockIndex travels in byte 3 and flags in byte 9, both unchecked, and the bytes between are not
// set here.
int NT_BurnerErase(uint8_t letter, uint8_t blockIndex, uint8_t flags) {
    Cdb cdb = Cdb(kCdb16)
                  .set(0, proto::kOpVendor)
                  .set(1, proto::kSubBurnerErase)
                  .set(3, blockIndex)
                  .set(9, flags);
    return SendToLetter(letter, cdb, kNoData, 0, nullptr, kBurnerEraseTimeoutSeconds);
}
