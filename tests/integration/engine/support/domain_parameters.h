// The parameter file as the domain sequencer reads it. The programs' loader reads every file as
// the first sequencer's (its partitions by mode); a Start of the domain sequencer, which no
// program can make, takes the same file's domain layout after it.
#pragma once

#include <cstdint>

namespace integration {

// Over the loaded ParameterData: the file's domain layout, the AES mode that goes with that layout
// (mode 8 has its own) and sequencer type 2. False when the file has no domain layout.
bool TakeDomainLayout(uint8_t qcFlag);
// Over the loaded ParameterData: settings that were not converted, as no parameter file can have
// them (the converters always convert); the security flags lose the bit that says they were.
void TakeSettingsAsUnconverted();

}  // namespace integration
