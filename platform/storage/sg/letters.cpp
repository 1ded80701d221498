/*
 * Gives the disks of one scan their letters and turns a lettered disk into the identity reported
 * for it. Nothing is remembered here: letters stick only because the caller passes the previous
 * result back in. A drive is recognised by its place, port path plus LUN, so another disk plugged
 * into the same port takes over the letter.
 */
#include "platform/storage/sg/letters.h"

#include <algorithm>
#include <cstdio>

namespace plat::storage::sg {
namespace {

bool sameDrive(const UsbDisk& a, const UsbDisk& b) {
    return a.portPath == b.portPath && a.lun == b.lun;
}

bool inPortOrder(const UsbDisk& a, const UsbDisk& b) {
    if (a.portPath != b.portPath) return portPathBefore(a.portPath, b.portPath);
    return a.lun < b.lun;
}

uint32_t fnv1a(const std::string& text) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
    return hash;
}

}  // namespace

std::vector<Lettered> assignLetters(const std::vector<Lettered>& before, std::vector<UsbDisk> now) {
    // Sorting first makes the outcome independent of the scan order, since newcomers are served in
    // this order below.
    std::sort(now.begin(), now.end(), inPortOrder);
    std::vector<Lettered> result;
    std::vector<UsbDisk> newcomers;
    uint32_t taken = 0;
    for (UsbDisk& disk : now) {
        auto kept = std::find_if(before.begin(), before.end(),
                                 [&](const Lettered& l) { return sameDrive(l.disk, disk); });
        // Newcomers wait until every kept letter is marked in taken. With E held by 1-2 and disks
        // now on 1-1, 1-2 and 1-3, 1-2 keeps E, 1-1 gets D and 1-3 gets F.
        if (kept == before.end()) {
            newcomers.push_back(std::move(disk));
            continue;
        }
        taken |= letterBit(kept->letter);
        result.push_back({kept->letter, std::move(disk)});
    }
    char next = kFirstLetter;
    for (UsbDisk& disk : newcomers) {
        while (next <= 'Z' && (taken & letterBit(next))) ++next;
        if (next > 'Z') break;
        taken |= letterBit(next);
        result.push_back({next, std::move(disk)});
    }
    std::sort(result.begin(), result.end(),
              [](const Lettered& a, const Lettered& b) { return a.letter < b.letter; });
    return result;
}

Identity identityOf(const Lettered& lettered) {
    const UsbDisk& disk = lettered.disk;
    bool cdRom = disk.peripheralType == kPeripheralCdRom;
    Identity id;
    id.letter = lettered.letter;
    // D is drive 0 and E is drive 1; a CD-ROM uses up its letter, so its number stays vacant.
    id.physicalDrive = cdRom ? -1 : lettered.letter - kFirstLetter;
    id.serial = disk.serial;
    id.deviceId = disk.serial.empty() ? generatedInstance(disk.portPath) : disk.serial;
    id.lun = disk.lun;
    id.driveType = cdRom ? kDriveCdRom : disk.removable ? kDriveRemovable : kDriveFixed;
    id.mediaType = disk.removable ? kMediaRemovable : kMediaFixed;
    id.busType = kBusUsb;
    id.peripheralType = disk.peripheralType;
    id.vid = disk.vid;
    id.pid = disk.pid;
    id.vendor = disk.vendor;
    id.product = disk.model;
    id.revision = disk.revision;
    return id;
}

std::string generatedInstance(const std::string& portPath) {
    // For 1-2.3 the port is 3; the hash covers the whole path, which tells equal port numbers on
    // different hubs apart.
    size_t lastDot = portPath.find_last_of(".-");
    std::string port = lastDot == std::string::npos ? portPath : portPath.substr(lastDot + 1);
    char text[40];
    std::snprintf(text, sizeof text, "5&%x&0&%s", fnv1a(portPath) & 0xFFFFFFFu, port.c_str());
    return text;
}

}  // namespace plat::storage::sg
