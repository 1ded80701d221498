/*
 * Wraps one key of the registry store and turns the store's results into 1 and 0. Open and Create
 * fill Key; the value, save and restore methods work on it and return 0 while it is not open.
 * DeleteKey and LoadHive take a root and a path instead and leave Key alone. Close, also called by
 * the destructor, ends the use of the key.
 */
#include "app/config/registry_key.h"

namespace reg = plat::registry;

namespace {

constexpr std::size_t MaxQueryLength = 255;

// Overwrites into on failure too: after a failed Open or Create the object holds no open key, and
// later calls fail instead of reaching the earlier one.
int opened(std::optional<reg::Key> key, reg::Key& into) {
    into = key.value_or(reg::Key{});
    return into.isOpen() ? 1 : 0;
}

}  // namespace

int CRegistryKey::Open(Root root, const std::string& subKey) { return opened(reg::store().open(root, subKey), Key); }

int CRegistryKey::Create(Root root, const std::string& subKey) {
    return opened(reg::store().create(root, subKey), Key);
}

// The store keeps every write at once, so the flush after a write has nothing left to do.
int CRegistryKey::SetString(const std::string& name, const std::string& text) {
    return Key.isOpen() && reg::store().setString(Key, name, text) ? 1 : 0;
}

int CRegistryKey::SetDWORD(const std::string& name, uint32_t value) {
    return Key.isOpen() && reg::store().setDword(Key, name, value) ? 1 : 0;
}

int CRegistryKey::QueryString(const std::string& name, std::string& text) {
    text.clear();
    if (!Key.isOpen()) return 0;
    std::optional<reg::Value> v = reg::store().queryValue(Key, name);
    if (!v) return 0;
    // A longer value is cut without notice: of 300 characters the first 255 are returned, and the
    // result is still 1.
    text = v->asString().substr(0, MaxQueryLength);
    return 1;
}

int CRegistryKey::QueryDWORD(const std::string& name, uint32_t& value) {
    value = 0;
    if (!Key.isOpen()) return 0;
    std::optional<reg::Value> v = reg::store().queryValue(Key, name);
    // A missing value and one that asDword cannot give as a number both end as nullopt, so the
    // caller gets 0 for either.
    std::optional<uint32_t> number = v ? v->asDword() : std::nullopt;
    if (!number) return 0;
    value = *number;
    return 1;
}

int CRegistryKey::DeleteKey(Root root, const std::string& subKey) {
    return reg::store().deleteKey(root, subKey) ? 1 : 0;
}

int CRegistryKey::DeleteValue(const std::string& name) {
    return Key.isOpen() && reg::store().deleteValue(Key, name) ? 1 : 0;
}

int CRegistryKey::Close() {
    // A second Close returns 6 and changes nothing, which lets the destructor call it after an
    // explicit Close.
    if (!Key.isOpen()) return ErrorInvalidHandle;
    Key.close();
    return 0;
}

int CRegistryKey::SaveHive(const std::string& file) { return Key.isOpen() && reg::store().save(Key, file) ? 1 : 0; }

int CRegistryKey::RestoreHive(const std::string& file, uint32_t) {
    return Key.isOpen() && reg::store().restore(Key, file) ? 1 : 0;
}

// Needs no open key and opens none; call Open afterwards to work on the loaded keys.
int CRegistryKey::LoadHive(Root root, const std::string& subKey, const std::string& file) {
    return reg::store().load(root, subKey, file) ? 1 : 0;
}
