// The serial numbers a run leaves: on a drive's "INFO" page and in the log lines.
#pragma once

#include <string>

#include "emulator/drive.h"

namespace integration {

// The serial number of an information page (empty when it has none).
std::string SerialOf(const emu::Page& page);
// The serial number of the drive's "INFO" page; empty without the page.
std::string SerialOnDrive(const emu::Drive& drive);
// The serial number of a log line; empty when the line has none.
std::string LoggedSerial(const std::string& line);

}  // namespace integration
