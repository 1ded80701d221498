/*
 * Fills the parts of an entry that come from the drive or the storage backend, and holds the list
 * the searches share. The fixed character fields are written through copyText, which cuts to the
 * field and always terminates.
 */
#include "device/device_entry.h"

#include <cstdio>
#include <cstring>

#include "device/standard_commands.h"
#include "platform/storage/storage.h"

std::vector<TDeviceEntry> DeviceEntryList;

namespace {

uint32_t fnv1a(const std::string& text) {
    uint32_t h = 2166136261u;
    // The multiplication wraps modulo 2^32, which the hash relies on.
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h;
}

template <std::size_t N>
void copyText(char (&field)[N], const uint8_t* bytes, std::size_t length) {
    static_assert(N > 0);
    // One byte is kept for the terminator: eight vendor bytes fit whole in Vendor[9].
    const std::size_t n = length < N - 1 ? length : N - 1;
    std::memcpy(field, bytes, n);
    field[n] = 0;
}

}  // namespace

void SetDeviceId(TDeviceEntry& entry, const std::string& id) {
    std::string text = id;
    if (text.size() > TDeviceEntry::kDeviceIdLength) {
        char tail[16];
        std::snprintf(tail, sizeof tail, "~%08x", fnv1a(id));
        // 26 characters of the start, the tilde and eight digits make exactly 35, so copyText cuts
        // nothing off the hash.
        text = id.substr(0, TDeviceEntry::kDeviceIdLength - 9) + tail;
    }
    copyText(entry.DeviceId, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

int ReadInquiryStrings(uint8_t letter, TDeviceEntry* entry) {
    uint8_t inquiry[kInquiryLength] = {};
    const int result = NT_Inquiry(letter, inquiry);
    // A null entry still sends the INQUIRY and returns its result; on failure the texts stay as
    // they were.
    if (result != 0 || entry == nullptr) return result;
    copyText(entry->Vendor, inquiry + 8, 8);
    copyText(entry->Product, inquiry + 16, 16);
    copyText(entry->Revision, inquiry + 32, 4);
    return 0;
}

int QueryStorageBusType(int physical, int letterOrDrive, TStorageDescriptor* descriptor) {
    if (descriptor == nullptr) return 1;
    plat::storage::Backend& backend = plat::storage::backend();
    const auto identity = physical ? backend.physicalIdentity(letterOrDrive)
                                   : backend.identity(static_cast<char>(letterOrDrive));
    if (!identity) return 1;
    descriptor->DeviceType = identity->peripheralType;
    descriptor->BusType = identity->busType;
    return 0;
}
