#include "tests/integration/engine/support/domain_parameters.h"

#include <memory>

#include "app/config/parameter_reader.h"
#include "records/globals.h"

namespace integration {

namespace {

constexpr uint8_t kDomainLayoutType = 2;
constexpr uint8_t kDomainSequencer = 2;
constexpr uint8_t kAesModeBits = 0x03;
constexpr uint8_t kConvertedBit = 0x10;

}  // namespace

bool TakeDomainLayout(uint8_t qcFlag) {
    auto domain = std::make_unique<TParameterData>();
    if (ReadParameterFile(kDomainLayoutType, qcFlag, domain.get(), ParameterData.ParameterFilePath) != 0) return false;
    ParameterData.DomainLayout = domain->DomainLayout;
    // The loader's own bits (AES on, the converted settings) stay; the mode bits follow the layout.
    const uint8_t aesMode = domain->AesMode & kAesModeBits;
    ParameterData.AesMode = static_cast<uint8_t>((ParameterData.AesMode & ~kAesModeBits) | aesMode);
    ParameterData.SecurityFlags = static_cast<uint8_t>((ParameterData.SecurityFlags & ~kAesModeBits) | aesMode);
    ParameterData.SequencerType = kDomainSequencer;
    return true;
}

void TakeSettingsAsUnconverted() {
    ParameterData.SettingsConverted = 0;
    ParameterData.SecurityFlags = static_cast<uint8_t>(ParameterData.SecurityFlags & ~kConvertedBit);
}

}  // namespace integration
