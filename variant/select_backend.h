// The storage backend the programs run on, chosen by the Devices setting.
#pragma once

#include <string>

// Parses the setting, builds that backend and installs it; false (nothing installed) when the
// text is no valid setting or the backend cannot start.
bool selectBackend(const std::string& devices);
