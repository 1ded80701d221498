// Directory entries of new files and folders: the 8.3 name, long-name entries and the fields
// taken from the host's find record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fs/host_listing.h"

inline constexpr uint32_t kDirEntryBytes = 32;

// The names a new entry gets: the 11-byte blank-padded short name and, when the host name
// needs them, the UTF-16 long name for long-name entries (empty when none are written).
struct TEntryNames {
    uint8_t Short[11];
    std::u16string Long;
};

// Whether a FAT volume can hold the host name: no control character and none of " * / : < > ? \ |
// (a Linux folder may hold names that Windows, and so the volume's readers, cannot open).
bool FitsFatName(const std::string& name);

// The short name and whether long-name entries are needed, from a find record.
TEntryNames MakeShortName(const plat::fs::FindRecord& record);

// The published checksum of the 11 short-name bytes.
uint8_t LongNameChecksum(const uint8_t* shortName);

// The long-name entries of a name, in the order they are written (highest sequence first, that
// one carrying 0x40), each kDirEntryBytes long.
std::vector<uint8_t> MakeLongNameEntry(const std::u16string& longName, uint8_t checksum);

// Attributes, times, dates and size of a short entry from the host record.
void SetEntryAttributesAndTimes(uint8_t* entry, const plat::fs::FindRecord& record);

// The UTF-16 text of a UTF-8 host name (invalid bytes become U+FFFD).
std::u16string Utf16FromHost(const std::string& name);
