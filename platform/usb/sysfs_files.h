// Reading the files of a sysfs device folder, each read bounded.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/usb/descriptors.h"

namespace plat::usb::sysfs {

// The first line of a text file without its line end; nullopt when it cannot be read.
std::optional<std::string> readLine(const std::filesystem::path& file);
// A decimal number file; nullopt when missing or not a number.
std::optional<int> readNumber(const std::filesystem::path& file);
// "<driver>\<folder name>"; nullopt when no driver is bound.
std::optional<std::string> driverKeyOf(const std::filesystem::path& folder);
// The device's descriptors and its strings.
DeviceDescriptors descriptorsOf(const std::filesystem::path& device);
// Text as a file shows it, without the blanks at its end.
std::string trimmed(std::string text);

}  // namespace plat::usb::sysfs
