// The settings of the platform layer: section [Platform] of "TXK461MP.conf" in the working folder;
// each key can be overridden by the environment variable "TXK461_" + the key in upper case
// (Devices -> TXK461_DEVICES). Default values live with the callers.
#pragma once

#include <string>

namespace plat {

inline constexpr const char* kSettingsFile = "TXK461MP.conf";
inline constexpr const char* kSettingsSection = "Platform";
inline constexpr const char* kSettingsEnvPrefix = "TXK461_";

// The environment variable when set and not empty, else the file's value when present and not
// empty, else fallback. Read anew at every call.
std::string setting(const std::string& key, const std::string& fallback);

// "TXK461_" + key in upper case.
std::string settingEnvName(const std::string& key);

}  // namespace plat
