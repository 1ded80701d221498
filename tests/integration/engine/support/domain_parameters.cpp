#include "tests/integration/engine/support/domain_parameters.h"

#include <memory>

#include "app/config/parameter_reader.h"
#include "records/globals.h"

namespace integration {

namespace {

constexpr uint8_t kDomainLayoutType = 2;
constexpr uint8_t kAesModeBits = 0x03;
constexpr uint8_t kAesOnBit = 0x04;
constexpr uint8_t kConvertedBit = 0x10;
constexpr uint8_t kLoaderAesBits = 0x0C;
constexpr uint8_t kSecureAreaMode = 8;

}  // namespace

bool TakeDomainLayout(uint8_t qcFlag) {
    auto domain = std::make_unique<TParameterData>();
    if (ReadParameterFile(kDomainLayoutType, qcFlag, domain.get(), ParameterData.ParameterFilePath) != 0) return false;
    ParameterData.DomainLayout = domain->DomainLayout;
    // The loader's own bits (AES on, the converted settings) stay; the mode bits follow the layout.
    const uint8_t aesMode = domain->AesMode & kAesModeBits;
    ParameterData.AesMode = static_cast<uint8_t>((ParameterData.AesMode & ~kAesModeBits) | aesMode);
    ParameterData.SecurityFlags = static_cast<uint8_t>((ParameterData.SecurityFlags & ~kAesModeBits) | aesMode);
    return true;
}

void TakeSettings(const SettingsOverride& settings) {
    TParameterData& p = ParameterData;
    if (settings.aesOn) {
        // The converter's AES mode for the layout and the loader's bits above it.
        const uint8_t aesMode = p.DomainLayout.Mode == kSecureAreaMode ? 2 : 3;
        p.AesEnable = 1;
        p.AesMode = aesMode | kLoaderAesBits;
        p.SecurityFlags = static_cast<uint8_t>((p.SecurityFlags & ~(kAesModeBits | kAesOnBit)) | aesMode | kAesOnBit);
    }
    if (settings.unconverted) {
        p.SettingsConverted = 0;
        p.SecurityFlags = static_cast<uint8_t>(p.SecurityFlags & ~kConvertedBit);
    }
}

}  // namespace integration
