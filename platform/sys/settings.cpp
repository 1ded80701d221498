/*
 * Looks a setting up in the environment, then in the ini file, and takes an empty value at either
 * place as not set.
 */
#include "platform/sys/settings.h"

#include "platform/ini/ini.h"

#include <cstdlib>

namespace plat {

std::string settingEnvName(const std::string& key) {
    std::string name = kSettingsEnvPrefix;
    // Letters outside a to z stay as they are.
    for (char c : key) name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return name;
}

std::string setting(const std::string& key, const std::string& fallback) {
    if (const char* v = std::getenv(settingEnvName(key).c_str()); v && *v) return v;
    std::string fromFile = ini::readString(kSettingsFile, kSettingsSection, key, "", 1 << 20);
    return fromFile.empty() ? fallback : fromFile;
}

}  // namespace plat
