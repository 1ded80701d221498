// The parameter file as the domain sequencer reads it. The programs' loader reads every file as
// the first sequencer's (its partitions by mode); a Start of the domain sequencer, which no
// program can make, takes the same file's domain layout after it.
#pragma once

#include <cstdint>

namespace integration {

// Over the loaded ParameterData: the file's domain layout, the AES mode that goes with that layout
// (mode 8 has its own) and sequencer type 2. False when the file has no domain layout.
bool TakeDomainLayout(uint8_t qcFlag);
// Settings a domain Start takes over those of the loaded file, where no parameter file of this
// build can give them: AES on (this build's customer code turns it off) and settings that were
// not converted (the converters always convert).
struct SettingsOverride {
    bool aesOn = false;
    bool unconverted = false;
};
// Over the loaded ParameterData, with the security flags that go with them.
void TakeSettings(const SettingsOverride& settings);

}  // namespace integration
