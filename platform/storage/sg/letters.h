// Drive letters for USB disks: from "D" in the order of USB port path and LUN, and sticky, so
// that the letters of the drives that stay do not move when another drive comes or goes.
#pragma once

#include <string>
#include <vector>

#include "platform/storage/sg/usb_disks.h"
#include "platform/storage/storage.h"

namespace plat::storage::sg {

inline constexpr char kFirstLetter = 'D';

struct Lettered {
    char letter = 0;
    UsbDisk disk;
};

// The letters of the disks scanned now: a disk that had a letter before (same port path and
// LUN) keeps it; the others take the lowest free letters in port-path order. Disks beyond "Z"
// get none. Sorted by letter.
std::vector<Lettered> assignLetters(const std::vector<Lettered>& before, std::vector<UsbDisk> now);

// The identity the system sees for a lettered disk. Disks are physical drives letter - "D";
// CD-ROMs are none.
Identity identityOf(const Lettered& lettered);

// The USB device instance of a device without a serial number, derived from its port path.
std::string generatedInstance(const std::string& portPath);

}  // namespace plat::storage::sg
