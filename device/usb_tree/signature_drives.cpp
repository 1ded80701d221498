#include <cstring>

#include "device/info_pages.h"
#include "device/usb_tree/usb_device_tree.h"

// The letters from F: the drives of a production line start behind the computer's own letters.
void CUsbDeviceTree::ScanSignatureDrives() {
    for (char letter = 'F'; letter <= 'Z'; ++letter) {
        uint8_t page[kInfoPageLength] = {};
        if (NT_ReadInfoBlock(static_cast<uint8_t>(letter), nullptr, page) != 0) continue;
        if (std::memcmp(page + proto::info::kSignature, proto::kSignature, proto::kSignatureLength) != 0) continue;
        TDriveMapEntry entry;
        entry.Letters[0] = letter;
        for (int i = 0; i < 12 && page[proto::info::kSerialText + 2 * i] != 0; ++i)
            entry.SerialText += static_cast<char>(page[proto::info::kSerialText + 2 * i]);
        SignatureEntries.push_back(entry);
    }
}
