// The cipher's settings of the platform layer ([Platform] of TXK461MP.conf, or TXK461_AESDEFAULTKEY
// and TXK461_AESDEFAULTCHAIN): AesDefaultKey, the 16-byte key that CAesFileCipher::Reset loads, and
// AesDefaultChain, the 16-byte chain block of the self-test, each as 32 hexadecimal digits. The
// program has no key of its own, and neither value is ever logged or shown.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

using AesSettingBlock = std::array<uint8_t, 16>;

// nullopt when the setting is absent or not exactly 32 hexadecimal digits.
std::optional<AesSettingBlock> AesDefaultKey();
std::optional<AesSettingBlock> AesDefaultChain();
