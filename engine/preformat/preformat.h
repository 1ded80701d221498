// The preformat of one slot: checks of controller, flash and pages, the size of the drive's main
// area, the per-die layout words, the controller's low-level format and the checks after it.
#pragma once

#include <cstdint>
#include <string>

#include "records/slot_data.h"
#include "lut/quartz_lut.h"

inline constexpr uint32_t kPreformatLayoutWords = QUARTZ_LUT_LAYOUT_WORDS;
inline constexpr uint8_t kPreformatSequencerKind = 1;

// The layout words, zero at the start of every preformat; the format command sends the first
// five. Words are 16 bits and every subtraction wraps.
struct TPreformatLayout {
    uint16_t L[kPreformatLayoutWords] = {};
};

// Reads the pages and the flash details into the slot: 0; 1-9 with a string id in *errOut.
int PreformatPrecheck(uint8_t ignored, uint8_t letter, TSlotData* slot, uint16_t* errOut);

// The preformat proper: 0, or the number (1-17) of its failing step with a string id in
// *errOut (17: the drive did not come back ready after the format).
int DevPreformat(uint8_t subCode, uint8_t onePlane, uint8_t sequencerKind, uint8_t letter, TSlotData* slot,
                 const std::string& parameterFilePath, uint16_t* errOut, int32_t clusterSize);

// The size in MB (2048 sectors) of the main area a preformat makes of the slot's flash: its
// capacity class less the file system's own sectors; 0 when the flash fits no class.
uint32_t GetTargetCapacity(const TSlotData* slot, const std::string& parameterFilePath, uint16_t* errOut,
                           int32_t clusterSize);

// AltResultColours := 1 when every die of the flash has its per-die word, else 0. Returns 0.
int CheckDieEntries(const TSlotData* slot);

// Looks for the flash's HV mark: 1 for HV1, HV2 or a failed page read, else 0.
int CheckFlashHV(uint8_t subCode, uint8_t onePlane, uint8_t sequencerKind, uint8_t letter, const TSlotData* slot,
                 const std::string& parameterFilePath, uint16_t* errOut);

// The share of total that weight first takes of the weights first..last; the last takes all.
uint32_t ProportionalShare(uint32_t total, uint32_t first, uint32_t last, const uint32_t* weights);

// The program's own layout words for a main area of capacityMB (non-zero); noMedium: the drive
// reported no medium before the preformat. A page whose divisors are zero leaves the layout zero.
void ComputePreformatLayout(const TSlotData& slot, uint32_t capacityMB, bool noMedium, TPreformatLayout& layout);

// The information page a preformat starts from (528 bytes), and the changes made to it once the
// flash timing is in.
void BuildDefaultInfoPage(uint8_t* page);
void TweakInfoPage(uint8_t* page);
// Whether an information page is still the one a preformat starts from (its serial number the
// twelve zeros): a drive whose preformat or build was cut short, still to be built.
bool HoldsDefaultInfoPage(const uint8_t* page);

// The result of each slot's preformat in the Start now running, kept for the test job of the same
// slot: a drive whose preformat failed is failed again by its test job, with the preformat's
// error, instead of being tested and passed as if it had been preformatted. Each result carries
// the Start's RunStartTime, so a result left by an earlier Start never counts in this one. Slots
// keep their numbers across the search after the replug, as ForceInfoByte299 assumes too.
void RecordPreformatResult(uint8_t slot, int result, uint16_t errCode);
// The preformat of the slot in this Start: 0 when it passed or none ran, else its result; *errCode
// gets its error (4001 "Preformat status error" when the failing step named none).
int FailedPreformatOfThisStart(uint8_t slot, uint16_t* errCode);
