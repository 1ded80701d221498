/*
 * Reads a device's sysfs folder into the form the descriptor code works on. descriptorsOf() loads
 * the raw descriptors first, because the string indexes in them decide under which number each
 * text file is stored. Missing or short files leave gaps in the result rather than failing it.
 */
#include "platform/usb/sysfs_files.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>

namespace plat::usb::sysfs {
namespace fs = std::filesystem;
namespace {

// The raw descriptors of a device: the device descriptor and configurations of up to 64 KB.
constexpr std::size_t kMaxDescriptorBytes = kDeviceDescriptorLength + 4 * 65536;

std::vector<uint8_t> readBytes(const fs::path& file, std::size_t limit) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes(limit);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
    // A file shorter than the limit sets the fail state, and gcount() tells how much came; a
    // missing file gives an empty vector.
    bytes.resize(in ? limit : static_cast<std::size_t>(in.gcount()));
    return bytes;
}

void addString(DeviceDescriptors& d, uint8_t index, const fs::path& file) {
    // Index 0 means the descriptor names no string. For a repeated index the first text read
    // stays.
    if (index == 0 || d.strings.count(index)) return;
    if (auto text = readLine(file)) d.strings[index] = *text;
}

// The strings of the first configuration and of its interfaces, as far as its descriptors are
// whole.
void addConfigurationStrings(DeviceDescriptors& d, const fs::path& device) {
    const std::vector<uint8_t>& raw = d.raw;
    const std::size_t at = kDeviceDescriptorLength;
    if (at + 9 > raw.size() || raw[at] < 9 || raw[at + 1] != kConfigurationDescriptor) return;
    const std::size_t total = static_cast<std::size_t>(raw[at + 2] | raw[at + 3] << 8);
    const uint8_t value = raw[at + 5];
    addString(d, raw[at + 6], device / "configuration");
    // Device folder "1-2" with configuration value 1 and interface 0 leads to "1-2:1.0/interface".
    const std::string prefix = device.filename().string() + ":" + std::to_string(value) + ".";
    for (std::size_t offset : descriptorOffsets(raw, at, at + total)) {
        // descriptorOffsets() promises only two bytes, but the string index is at byte 8.
        if (raw[offset + 1] != kInterfaceDescriptor || raw[offset] < 9) continue;
        addString(d, raw[offset + 8], device / (prefix + std::to_string(raw[offset + 2])) / "interface");
    }
}

}  // namespace

std::optional<std::string> readLine(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::string line;
    std::getline(in, line);
    // Only a read error counts, so an empty file gives an empty line.
    if (in.bad()) return std::nullopt;
    return line;
}

std::optional<int> readNumber(const fs::path& file) {
    auto text = readLine(file);
    if (!text) return std::nullopt;
    std::string t = trimmed(*text);
    // from_chars does not skip leading blanks itself.
    t.erase(0, t.find_first_not_of(' '));
    int value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // Rejects overflow and trailing characters: "12x" is no number.
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return value;
}

std::optional<std::string> driverKeyOf(const fs::path& folder) {
    std::error_code ec;
    // The link's last part is the driver's name: folder "1-2" linked to ".../usb" gives "usb\1-2".
    const fs::path driver = fs::read_symlink(folder / "driver", ec);
    if (ec || driver.filename().empty()) return std::nullopt;
    return driver.filename().string() + "\\" + folder.filename().string();
}

DeviceDescriptors descriptorsOf(const fs::path& device) {
    DeviceDescriptors d;
    d.raw = readBytes(device / "descriptors", kMaxDescriptorBytes);
    // Bytes 14 to 16 hold the string indexes, so the whole device descriptor must be there.
    if (d.raw.size() >= kDeviceDescriptorLength) {
        addString(d, d.raw[14], device / "manufacturer");
        addString(d, d.raw[15], device / "product");
        addString(d, d.raw[16], device / "serial");
    }
    addConfigurationStrings(d, device);
    return d;
}

std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    return text;
}

}  // namespace plat::usb::sysfs
