// One open key of the registry store. Results: 1 success, 0 failure, except Close.
#pragma once

#include <cstdint>
#include <string>

#include "platform/registry/registry.h"

class CRegistryKey {
public:
    using Root = plat::registry::Root;

    CRegistryKey() = default;
    ~CRegistryKey() { Close(); }
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    int Open(Root root, const std::string& subKey);
    // Opens the key, creating it and the keys on its path when missing.
    int Create(Root root, const std::string& subKey);
    int SetString(const std::string& name, const std::string& text);
    int SetDWORD(const std::string& name, uint32_t value);
    // On failure text is emptied. At most 255 characters.
    int QueryString(const std::string& name, std::string& text);
    // value := 0 first; 1 only when a 4-byte value was read.
    int QueryDWORD(const std::string& name, uint32_t& value);
    int DeleteKey(Root root, const std::string& subKey);
    int DeleteValue(const std::string& name);
    // 0 when an open key was closed, ErrorInvalidHandle when none was open.
    int Close();
    int SaveHive(const std::string& file);
    // The flags of the Windows call have no meaning for the store and are ignored.
    int RestoreHive(const std::string& file, uint32_t flags);
    int LoadHive(Root root, const std::string& subKey, const std::string& file);

    static constexpr int ErrorInvalidHandle = 6;

    plat::registry::Key Key;  // not open = null
};
