// A small in-process registry: two roots, keys by path ("\" separated, names matched ignoring
// letter case, kept in the case they were created with), values of type text, 32-bit number and
// binary. Nothing is kept across program runs except through save/restore/load.
//
// Providers fill parts of the tree from other layers (drive letters from the storage backend):
// a provider is asked to refresh whenever a key at or below its prefix is opened or created, and
// whenever an enumeration of such a key (or of a key above the prefix) asks for index 0, so what
// it derives is current at each look, unless a KeptProviderKeys lives on the looking thread.
// Inside a refresh no other refresh runs.
//
// Thread-safe: one lock for the whole store; a refresh runs under it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plat::registry {

enum class Root { LocalMachine, CurrentUser };

// Type codes as on Windows.
enum class Type : uint32_t { String = 1, Binary = 3, Dword = 4 };

struct Value {
    Type type = Type::Binary;
    std::vector<uint8_t> data;  // a text without a terminating zero; a number little-endian

    static Value fromString(const std::string& text);
    static Value fromDword(uint32_t v);
    static Value fromBinary(std::vector<uint8_t> bytes);
    std::string asString() const;          // the bytes as text, whatever the type
    std::optional<uint32_t> asDword() const;  // the number of a 4-byte value, whatever the type
};

struct NamedValue {
    std::string name;
    Value value;
};

// An open key: the root and the path as it was opened. Every operation looks the path up anew,
// so a key that was deleted (or rebuilt by a provider) fails or sees the new content.
class Key {
public:
    Key() = default;
    bool isOpen() const { return open_; }
    Root root() const { return root_; }
    const std::string& path() const { return path_; }  // "" for the root itself
    void close() { open_ = false; }

private:
    friend class Store;
    Key(Root r, std::string p) : root_(r), path_(std::move(p)), open_(true) {}
    Root root_ = Root::LocalMachine;
    std::string path_;
    bool open_ = false;
};

class Store {
public:
    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens an existing key; "" (or "\") is the root itself. nullopt when missing.
    std::optional<Key> open(Root root, const std::string& path);
    std::optional<Key> open(const Key& parent, const std::string& subPath);
    // Opens a key, creating it and the keys on its path when missing.
    std::optional<Key> create(Root root, const std::string& path);
    std::optional<Key> create(const Key& parent, const std::string& subPath);
    bool exists(Root root, const std::string& path);

    // Deletes a key that has no subkeys (as on Windows); false when missing, the root or not empty.
    bool deleteKey(Root root, const std::string& path);
    // Deletes a key and everything below it; false when missing or the root.
    bool deleteTree(Root root, const std::string& path);

    bool setValue(const Key& key, const std::string& name, const Value& value);
    bool setString(const Key& key, const std::string& name, const std::string& text);
    bool setDword(const Key& key, const std::string& name, uint32_t v);
    bool setBinary(const Key& key, const std::string& name, const std::vector<uint8_t>& bytes);
    std::optional<Value> queryValue(const Key& key, const std::string& name);
    bool deleteValue(const Key& key, const std::string& name);

    // Subkeys in ascending order of their names ignoring case; values in the order they were
    // first set. nullopt past the end or when the key is gone.
    std::optional<std::string> enumKey(const Key& key, std::size_t index);
    std::optional<NamedValue> enumValue(const Key& key, std::size_t index);
    std::vector<std::string> subkeys(const Key& key);   // all at once (one refresh)
    std::vector<NamedValue> values(const Key& key);

    // Writes the key's values and everything below it to a text file (the whole file is replaced
    // through a temporary file). The path is a system text (plat::fs::hostPath).
    bool save(const Key& key, const std::string& file);
    // Replaces the key's values and subkeys with those of a saved file; false (and nothing
    // changed) when the file is missing or malformed.
    bool restore(const Key& key, const std::string& file);
    // Creates root\path from a saved file; false when the key exists already or the file is bad.
    bool load(Root root, const std::string& path, const std::string& file);

    // Providers. Returns an id for removeProvider.
    int addProvider(Root root, const std::string& prefix, std::function<void(Store&)> refresh);
    void removeProvider(int id);

    // Tests: empties both roots (providers stay).
    void clear();

private:
    struct Impl;
    Impl* impl_;
};

// The process-wide store.
Store& store();

// While one lives, each provider fills its keys at most once for the thread that made it, at
// that thread's first look under them: a search that looks up every drive's keys in turn asks the
// drives once, not at every look. Other threads' looks still refresh. An inner one inside another
// on the same thread keeps what the outer one keeps.
class KeptProviderKeys {
public:
    KeptProviderKeys();
    ~KeptProviderKeys();
    KeptProviderKeys(const KeptProviderKeys&) = delete;
    KeptProviderKeys& operator=(const KeptProviderKeys&) = delete;

    // True the first time for the store's provider while this thread keeps; false after.
    static bool firstLook(const Store* store, int provider);

private:
    bool outermost_;
    std::vector<std::pair<const Store*, int>> looked_;
};

// A provider of the process-wide store under the local-machine root.
int addProvider(const std::string& prefix, std::function<void(Store&)> refresh);
int addProvider(Root root, const std::string& prefix, std::function<void(Store&)> refresh);
void removeProvider(int id);

// The UTF-16LE bytes of a narrow text (each byte widened), as binary values of device names hold
// them; and back (each unit narrowed to its low byte, stopping at a zero unit).
std::vector<uint8_t> toUtf16Le(const std::string& text);
std::string fromUtf16Le(const std::vector<uint8_t>& bytes);

}  // namespace plat::registry
