/*
 * Reads serial numbers from the two places a run leaves them, so that a test can compare the drive
 * with the log. Both ways give an empty string when there is no serial to read.
 */
#include "tests/integration/engine/support/serials.h"

#include "device/page_checks.h"
#include "device/protocol.h"

namespace integration {

std::string SerialOf(const emu::Page& page) {
    char serial[kSerialTextSize] = {};
    DecodeSerialText(page.data(), serial, sizeof serial);
    return serial;
}

std::string SerialOnDrive(const emu::Drive& drive) {
    const emu::DriveState state = drive.state();
    const emu::Page* info = state.page(proto::kPageInfo);
    return info ? SerialOf(*info) : "";
}

std::string LoggedSerial(const std::string& line) {
    const std::string label = "Serial Number: ";
    const size_t from = line.find(label);
    if (from == std::string::npos) return "";
    const size_t begin = from + label.size();
    // Without a comma find gives npos, and substr then takes the rest of the line.
    return line.substr(begin, line.find(',', begin) - begin);
}

}  // namespace integration
