// Answers to descriptor requests from what a device gave once: its raw descriptors (the device
// descriptor, then each configuration with all of its descriptors) and its strings by index in
// the one default language. Shared by the sysfs tree and the emulator's topology.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/usb/usb.h"

namespace plat::usb {

struct DeviceDescriptors {
    std::vector<uint8_t> raw;
    std::map<uint8_t, std::string> strings;  // UTF-8 texts
};

// Status connected, the first 18 bytes of the device descriptor (zeros past a short one), and
// hub when the device class is 9.
Connection connectionOf(const DeviceDescriptors& device);

// The header (port, setup packet) and the descriptor, cut to setup.length: the device
// descriptor, configuration setup.value & 0xFF (as long as the rest of the raw bytes allow),
// string 0 (the default language only) or a string of the default language. nullopt for any
// other request, a missing configuration or string.
std::optional<std::vector<uint8_t>> answerDescriptorRequest(const DeviceDescriptors& device, int port,
                                                            const SetupPacket& setup);

// A string descriptor of a UTF-8 text (UTF-16LE, at most 126 units).
std::vector<uint8_t> stringDescriptorOf(const std::string& text);

// The offsets of the descriptors of a block, each whole and at least 2 bytes long, up to the
// first that is not (a length below 2 or past the end).
std::vector<std::size_t> descriptorOffsets(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t to);

}  // namespace plat::usb
