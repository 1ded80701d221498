#include "device/vendor_commands.h"

#include <cstdlib>

#include "device/command_send.h"
#include "device/protocol.h"

namespace {

constexpr uint32_t kPasswordTimeoutSeconds = 40;
constexpr uint32_t kVendor33TimeoutSeconds = 30;
constexpr uint32_t kVendor01TimeoutSeconds = 40;
constexpr uint32_t kVendor55TimeoutSeconds = 20;
constexpr uint8_t kVendor1DTag[] = {'A', 'W'};
constexpr uint8_t kSecurityStep2Select = 0x01;
constexpr uint32_t kLedTextOffset = 8;
constexpr uint32_t kLedTextLength = 3;
constexpr uint32_t kVendor33SignatureLength = 3;

Cdb vendorCdb(uint8_t length, uint8_t sub) {
    return Cdb(length).set(0, proto::kOpVendor).set(1, sub);
}

// The platform's pseudo-random value 0-32767 scaled to a byte.
uint8_t randomByte() { return static_cast<uint8_t>((std::rand() % 32768) * 255 / 32767); }

Cdb securityCdb(uint8_t step) {
    return vendorCdb(kCdb16, proto::kSubSwitchSecurity).set(2, step);
}

int sendSecurity(uint8_t letter, const Cdb& cdb) {
    return SendToLetter(letter, cdb, kNoData, 0, nullptr);
}

}  // namespace

int NT_Vendor1D(uint8_t letter) {
    Cdb cdb = vendorCdb(kCdb12, proto::kSubVendor1D).set(4, kVendor1DTag[0]).set(5, kVendor1DTag[1]);
    return SendToLetter(letter, cdb, kDataIn, 0, nullptr);
}

int NT_SetLED(int selector, int letterOrDrive) {
    if (selector != kSelectLetter && selector != kSelectDrive) return kResultRefused;
    DeviceHandle handle = OpenBySelector(selector, letterOrDrive);
    if (!handle) return kOpenErrorCode;
    Cdb cdb = vendorCdb(kCdb12, proto::kSubLed)
                  .set(2, proto::kLedOn)
                  .text(kLedTextOffset, proto::kLedText, kLedTextLength);
    return SendOnHandle(handle, cdb, kDataIn, 0, nullptr);
}

int NT_SwitchSecurityStep1(uint8_t letter) {
    Cdb cdb = securityCdb(proto::kSecurityStep1);
    cdb.set(3, randomByte()).set(4, randomByte()).big16(5, proto::kSecurityStep1Value);
    return sendSecurity(letter, cdb);
}

int NT_SwitchSecurityStep2(uint8_t letter) {
    Cdb cdb = securityCdb(proto::kSecurityStep2).set(3, kSecurityStep2Select);
    cdb.set(4, randomByte()).set(5, randomByte());
    return sendSecurity(letter, cdb);
}

int NT_SwitchSecurityStep3(uint8_t letter) {
    Cdb cdb = securityCdb(proto::kSecurityStep3);
    cdb.text(3, reinterpret_cast<const char*>(proto::kSecurityStep3Value),
             sizeof proto::kSecurityStep3Value);
    return sendSecurity(letter, cdb);
}

int NT_SwitchToSecurity(uint8_t letter) {
    if (NT_SwitchSecurityStep1(letter) != 0) return 1;
    if (NT_SwitchSecurityStep2(letter) != 0) return 2;
    if (NT_SwitchSecurityStep3(letter) != 0) return 3;
    return 0;
}

int NT_GetDiskStatus(uint8_t letter, uint8_t operation, uint32_t value, uint8_t* buffer) {
    if (buffer == nullptr) return kResultRefused;
    Cdb cdb = Cdb(kCdb12)
                  .set(0, proto::kOpDiskStatus)
                  .set(4, proto::kDiskStatusSelect)
                  .set(5, operation)
                  .little32(6, value);
    return SendToLetter(letter, cdb, kDataIn, kDiskStatusLength, buffer);
}

int NT_SetPassword(uint8_t letter, uint8_t operation, int confirm, const uint8_t* buffer) {
    if (buffer == nullptr) return kResultRefused;
    Cdb cdb = Cdb(kCdb12).set(0, proto::kOpSetPassword).set(2, operation);
    if (confirm) cdb.big16(3, proto::kPasswordConfirm);
    return SendToLetter(letter, cdb, kDataOut, kPasswordRecordLength, const_cast<uint8_t*>(buffer),
                        kPasswordTimeoutSeconds);
}

int NT_Vendor30(uint8_t letter) {
    return SendToLetter(letter, vendorCdb(kCdb12, proto::kSubVendor30), kDataIn, 0, nullptr);
}

int NT_Vendor33(uint8_t letter, uint8_t a, uint8_t b) {
    Cdb cdb = vendorCdb(kCdb12, proto::kSubVendor33)
                  .text(2, proto::kSignature, kVendor33SignatureLength)
                  .set(5, a)
                  .set(6, b);
    return SendToLetter(letter, cdb, kDataIn, 0, nullptr, kVendor33TimeoutSeconds);
}

int NT_Vendor01(uint8_t letter, uint8_t a, uint16_t word) {
    Cdb cdb = vendorCdb(kCdb12, proto::kSubVendor01).set(4, a).big16(5, word);
    return SendToLetter(letter, cdb, kDataOut, 0, nullptr, kVendor01TimeoutSeconds);
}

int NT_Vendor55(uint8_t letter, uint8_t a, uint16_t word, uint8_t c, uint8_t* buffer) {
    Cdb cdb = vendorCdb(kCdb16, proto::kSubVendor55).set(2, a).big16(3, word).set(5, c);
    return SendToLetter(letter, cdb, kDataIn, kVendor55Length, buffer, kVendor55TimeoutSeconds);
}
