/*
 * Keeps a registry in memory: two trees of keys with typed values, addressed by
 * backslash-separated paths that match ignoring case. A path is split into segments, providers for
 * that part of the tree may first refresh it, and then the nodes are walked. A Key is looked up
 * anew by root and path when used, so one whose node was deleted fails rather than dangles. One
 * recursive lock guards trees and providers, because refresh callbacks call back into the same
 * Store. A saved file is parsed into a separate tree before it is attached.
 */
#include "platform/registry/registry.h"

#include "platform/fs/fs.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace plat::registry {

// --- values ---

Value Value::fromString(const std::string& text) {
    // No terminating NUL is added; asString() strips trailing ones, so text stored with a
    // terminator reads the same.
    return {Type::String, std::vector<uint8_t>(text.begin(), text.end())};
}

// Least significant byte first, whatever the host's order: 0x12345678 is stored as 78 56 34 12.
Value Value::fromDword(uint32_t v) {
    return {Type::Dword,
            {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
             static_cast<uint8_t>(v >> 24)}};
}

Value Value::fromBinary(std::vector<uint8_t> bytes) { return {Type::Binary, std::move(bytes)}; }

std::string Value::asString() const {
    std::string s(data.begin(), data.end());
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

// Goes by the length alone, not by the type: four bytes of binary data read as a number too, and
// any other length gives nullopt.
std::optional<uint32_t> Value::asDword() const {
    if (data.size() != 4) return std::nullopt;
    // Widened to unsigned before the shift: a uint8_t would promote to int, and a top byte of 0x80
    // or more shifted by 24 would run into the sign bit.
    return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
           static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
}

// Each byte becomes one code unit with a zero high byte: "AB" gives 41 00 42 00. No terminator is
// added.
std::vector<uint8_t> toUtf16Le(const std::string& text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(0);
    }
    return out;
}

// Takes the low byte of each pair and stops at the first zero unit, so a terminator and whatever
// follows it are dropped.
std::string fromUtf16Le(const std::vector<uint8_t>& bytes) {
    std::string out;
    // Written as i + 1 < size so that an empty vector does not underflow and an odd last byte is
    // left out.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        if (bytes[i] == 0 && bytes[i + 1] == 0) break;
        out += static_cast<char>(bytes[i]);
    }
    return out;
}

// --- the tree ---

namespace {

// Folds ASCII letters only and does not depend on the locale; other bytes must match exactly.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = lower(c);
    return out;
}

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Empty segments are dropped: "\A\\B\" gives A and B, while "" and "\" give an empty list, which
// means the root itself. Joining a root's empty path with "\" and a subpath relies on this.
std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t bs = path.find('\\', pos);
        std::size_t end = bs == std::string::npos ? path.size() : bs;
        if (end > pos) out.push_back(path.substr(pos, end - pos));
        if (bs == std::string::npos) break;
        pos = bs + 1;
    }
    return out;
}

std::string join(const std::vector<std::string>& segs) {
    std::string out;
    for (const auto& s : segs) {
        if (!out.empty()) out += '\\';
        out += s;
    }
    return out;
}

struct Node {
    std::string name;
    std::vector<std::unique_ptr<Node>> children;  // ascending by name ignoring case
    std::vector<NamedValue> values;                // in the order first set

    // The pointer stays good when siblings are added, since the vector holds unique_ptrs, but not
    // once the node itself is removed.
    Node* child(const std::string& n) const {
        for (const auto& c : children)
            if (sameName(c->name, n)) return c.get();
        return nullptr;
    }
    // Does not look for an existing child: the caller must have tried child() first, or two
    // siblings would share a name. Inserting before the first greater name keeps the order that
    // enumKey() indexes into.
    Node* addChild(const std::string& n) {
        std::string key = lowered(n);
        auto at = std::find_if(children.begin(), children.end(),
                               [&](const std::unique_ptr<Node>& c) { return lowered(c->name) > key; });
        auto node = std::make_unique<Node>();
        node->name = n;
        Node* raw = node.get();
        children.insert(at, std::move(node));
        return raw;
    }
    // The pointer leads into the vector itself, so it must not be kept across a change to values.
    NamedValue* value(const std::string& n) {
        for (auto& v : values)
            if (sameName(v.name, n)) return &v;
        return nullptr;
    }
};

// Save format: a header line, then for each key a line "K <path below the saved key>" followed by
// its values "V <type> <name> <hex bytes or ->". Names are percent-escaped (blanks, "%", controls,
// bytes above 0x7E).
constexpr const char* kHeader = "TXK461 registry 1";

// "a b%" becomes "a%20b%25". With blanks escaped a name is a single word for the >> in readTree().
// The backslash passes through unchanged, so an unescaped path can still be split.
std::string escape(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == '%' || c > 0x7E) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out.empty() ? "%" : out;  // a lone "%" is the empty name
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> unescape(const std::string& s) {
    if (s == "%") return std::string();
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // An escape cut short, such as "%4", makes the whole name invalid instead of being taken
        // literally.
        if (i + 2 >= s.size()) return std::nullopt;
        int a = hexDigit(s[i + 1]), b = hexDigit(s[i + 2]);
        if (a < 0 || b < 0) return std::nullopt;
        out += static_cast<char>(a * 16 + b);
        i += 2;
    }
    return out;
}

// Goes depth first and writes a key's values before its subkeys, because readTree() gives values
// to the key line last read. Paths are relative, so the saved key's own name is not in the file
// and the content can go under another key.
void writeTree(std::ostream& os, const Node& n, const std::string& rel) {
    os << "K " << (rel.empty() ? std::string("\\") : escape(rel)) << '\n';
    static const char* hex = "0123456789abcdef";
    for (const auto& v : n.values) {
        os << "V " << static_cast<uint32_t>(v.value.type) << ' ' << escape(v.name) << ' ';
        // Without the placeholder an empty value would have no third field, and readTree() would
        // reject the line.
        if (v.value.data.empty()) os << '-';
        for (uint8_t b : v.value.data) os << hex[b >> 4] << hex[b & 15];
        os << '\n';
    }
    for (const auto& c : n.children) writeTree(os, *c, rel.empty() ? c->name : rel + "\\" + c->name);
}

// Parses a saved file into a fresh node; nullptr when missing or malformed.
std::unique_ptr<Node> readTree(const std::string& file) {
    std::ifstream in(fs::hostPath(file), std::ios::binary);
    if (!in) return nullptr;
    std::string line;
    // The file is read in binary mode, so the header has to match to the byte; a "\r" before the
    // line break would make it fail.
    if (!std::getline(in, line) || line != kHeader) return nullptr;
    auto root = std::make_unique<Node>();
    Node* current = nullptr;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "K") {
            std::string p;
            if (!(ls >> p)) return nullptr;
            Node* n = root.get();
            if (p != "\\") {
                auto name = unescape(p);
                if (!name) return nullptr;
                // Missing ancestors are created on the way, and a key line that repeats a path
                // goes on filling the same node.
                for (const auto& seg : split(*name)) {
                    Node* c = n->child(seg);
                    n = c ? c : n->addChild(seg);
                }
            }
            current = n;
        } else if (tag == "V") {
            uint32_t type;
            std::string name, data;
            // Rejects a value line that comes before the first key line or lacks a field.
            if (!current || !(ls >> type >> name >> data)) return nullptr;
            auto n = unescape(name);
            // Checked before the cast below, so a file cannot bring in a Type with another number.
            if (!n || (type != 1 && type != 3 && type != 4)) return nullptr;
            Value v;
            v.type = static_cast<Type>(type);
            if (data != "-") {
                // An even length also keeps data[i + 1] in range in the loop.
                if (data.size() % 2) return nullptr;
                for (std::size_t i = 0; i < data.size(); i += 2) {
                    int a = hexDigit(data[i]), b = hexDigit(data[i + 1]);
                    if (a < 0 || b < 0) return nullptr;
                    v.data.push_back(static_cast<uint8_t>(a * 16 + b));
                }
            }
            // When a name occurs twice under one key, the later data wins but the entry keeps its
            // first place and spelling.
            if (NamedValue* old = current->value(*n))
                old->value = std::move(v);
            else
                current->values.push_back({*n, std::move(v)});
        } else {
            return nullptr;
        }
    }
    return root;
}

}  // namespace

struct Store::Impl {
    struct Provider {
        int id;
        Root root;
        std::vector<std::string> prefix;
        // Shared so that refresh() can keep a callback alive while it runs, even if it removes its
        // own provider.
        std::shared_ptr<std::function<void(Store&)>> refresh;
    };

    // Recursive because the overloads that take a parent key call those that take a root, and
    // because callbacks use the Store while refresh() runs under the lock.
    std::recursive_mutex lock;
    Node roots[2];
    std::vector<Provider> providers;
    int nextId = 1;
    bool refreshing = false;  // only changed by the thread that holds the lock

    Node& rootNode(Root r) { return roots[r == Root::LocalMachine ? 0 : 1]; }

    Node* find(Root r, const std::vector<std::string>& segs) {
        Node* n = &rootNode(r);
        for (const auto& s : segs) {
            n = n->child(s);
            if (!n) return nullptr;
        }
        return n;
    }
    Node* find(const Key& k) { return k.isOpen() ? find(k.root(), split(k.path())) : nullptr; }

    // Compares whole segments, so "AB" is not below "A". An empty b is a prefix of everything: a
    // provider registered for "" covers its entire root.
    static bool startsWith(const std::vector<std::string>& a, const std::vector<std::string>& b) {
        if (b.size() > a.size()) return false;
        for (std::size_t i = 0; i < b.size(); ++i)
            if (!sameName(a[i], b[i])) return false;
        return true;
    }

    // Asks the providers of keys at or below segs (and, for a subkey enumeration, of keys below
    // segs' own subtree) to refresh.
    void refresh(Store& store, Root r, const std::vector<std::string>& segs, bool subkeyEnum) {
        // Calls that a callback makes into the Store arrive here again; without this check they
        // would start the callbacks anew without end.
        if (refreshing) return;
        // Collected before any is run, since a callback may add or remove providers, which would
        // upset a loop over the vector.
        std::vector<std::shared_ptr<std::function<void(Store&)>>> todo;
        for (const auto& p : providers) {
            if (p.root != r) continue;
            // With a provider at A\B, opening A\B\C asks it and opening A does not, but listing
            // the subkeys of A does, as the provider may create B.
            if (!startsWith(segs, p.prefix) && !(subkeyEnum && startsWith(p.prefix, segs))) continue;
            // Tested last because it records the look: a provider that does not match must not be
            // marked as asked.
            if (KeptProviderKeys::firstLook(&store, p.id)) todo.push_back(p.refresh);
        }
        if (todo.empty()) return;
        refreshing = true;
        // Clears the flag even when a callback throws; otherwise no provider would be asked again.
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{refreshing};
        for (auto& f : todo) (*f)(store);
    }
};

Store::Store() : impl_(new Impl) {}
Store::~Store() { delete impl_; }

std::optional<Key> Store::open(Root root, const std::string& path) {
    std::lock_guard<std::recursive_mutex> g(impl_->lock);
    auto segs = split(path);
    // Has to come before the search, since a provider may be what creates the key.
    impl_->refresh(*this, root, segs, false);
    if (!impl_->find(root, segs)) return std::nullopt;
    // The Key carries the path as the caller spelled it, less surplus backslashes, not the
    // spelling stored in the nodes.
    return Key(root, join(segs));
}

std::optional<Key> Store::open(const Key& parent, const std::string& subPath) {
    if (!parent.isOpen()) return std::nullopt;
    std::lock_guard<std::recursive_mutex> g(impl_->lock);
    // Checked before the other overload asks any provider, so a parent that is gone fails at once.
    if (!impl_->find(parent)) return std::nullopt;
    return open(parent.root(), parent.path() + "\\" + subPath);
}

std::optional<Key> Store::create(Root root, const std::string& path) {
    std::lock_guard<std::recursive_mutex> g(impl_->lock);
    auto segs = split(path);
    impl_->refresh(*this, root, segs, false);
    Node* n = &impl_->rootNode(root);
    for (const auto& s : segs) {
        Node* c = n->child(s);
        // Only missing segments are added, with the caller's spelling; existing nodes keep theirs.
        // An empty path yields the root.
        n = c ? c : n->addChild(s);
    }
    return Key(root, join(segs));
}

std::optional<Key> Store::create(const Key& parent, const std::string& subPath) {
    if (!parent.isOpen()) return std::nullopt;
    std::lock_guard<std::recursive_mutex> g(impl_->lock);
    // Without this check, creating below a deleted parent would bring the parent back.
    if (!impl_->find(parent)) return std::nullopt;
    return create(parent.root(), parent.path() + "\\" + subPath);
}

bool Store::exists(Root root, const std::string& path) { return open(root, path).has_value(); }

namespace {

// Finds the child by address; erasing its unique_ptr destroys the whole subtree with it.
bool removeChild(Node* parent, const Node* child) {
    auto& cs = parent->children;
    auto it = std::find_if(cs.begin(), cs.end(), [&](const std::unique_ptr<Node>& c) { return c.get() == child; });
    if (it == cs.end()) return false;
    cs.erase(it);
    return true;
}

}  // namespace

bool Store::deleteKey(Root root, const std::string& path) {
    std::lock_guard<std::recursive_mutex> g(impl_->lock);
    auto segs = split(path);
    // A root has no parent to be removed from, so it cannot be deleted.
    if (segs.empty()) return false;
    Node* n = impl_->find(root, segs);
    // Refuses a key that still has subkeys; values do not prevent deletion and go with the key.
    if (!n || !n->children.empty()) return false;
    segs.pop_back();
    return removeChild(impl_->find(root, segs), n);
}

// Differs from deleteKey() only in taking subkeys along.
bool Store::deleteTree(Root root, const std::string& path) {
    std::lock_guard<std::recursive_mutex> g(impl_->lock);
    auto segs = split(path);
    if (segs.empty()) return false;
    Node* n = impl_->find(root, segs);
    if (!n) return false;
    segs.pop_back();
    return removeChild(impl_->find(root, segs), n);
}

bool Store::setValue(const Key& key, const std::string& name, const Value& value) {
    std::lock_guard<std::recursive_mutex> g(impl_->lock);
    Node* n = impl_->find(key);
    if (!n) return false;
    // An existing value keeps its position and the spelling of its name; only type and data
    // change. A new one goes to the end, so enumValue() gives the order of first setting.
    if (NamedValue* v = n->value(name))
        v->value = value;
    else
        n->values.push_back({name, value});
    return true;
}

bool Store::setString(const Key& key, const std::string& name, const std::string& text) {
    return setValue(key, name, Value::fromString(text));
}

bool Store::setDword(const Key& key, const std::string& name, uint32_t v) {
    return setValue(key, name, Value::fromDword(v));
}

bool Store::setBinary(const Key& key, const std::string& name, const std::vector<uint8_t>& bytes) {
    return setValue(key, name, Value::fromBinary(bytes));
}

// Asks no provider: it returns what the tree holds since the last open, create or listing that
// refreshed it.
std::optional<Value> Store::queryValue(const Key& key, const std::string& name) {
    std::lock_guard<std::recursive_mutex> g(impl_->lock);
    Node* n = impl_->find(key);
    if (!n) return std::nullopt;
    NamedValue* v = n->value(name);
    if (!v) return std::nullopt;
    return v->value;
}

bool Store::deleteValue(const Key& key, const std::string& name) {
    std::lock_guard<std::recursive_mutex> g(impl_->lock);
    Node* n = impl_->find(key);
    if (!n) return false;
    auto it = std::find_if(n->values.begin(), n->values.end(),
                           [&](const NamedValue& v) { return sameName(v.name, name); });
    if (it == n->values.end()) return false;
    n->values.erase(it);
    return true;
}

std::optional<std::string> Store::enumKey(const Key& key, std::size_t index) {
    std::lock_guard<std::recursive_mutex> g(impl_->lock);
    if (!key.isOpen()) return std::nullopt;
    // Refreshed only at the start of a walk: a provider rebuilding its keys between index 1 and 2
    // could shift the list and make the caller skip or repeat names.
    if (index == 0) impl_->refresh(*this, key.root(), split(key.path()), true);
    // Looked up after the refresh, as a callback may have removed or rebuilt the node.
    Node* n = impl_->find(key);
    if (!n || index >= n->children.size()) return std::nullopt;
    return n->children[index]->name;
}

std::optional<NamedValue> Store::enumValue(const Key& key, std::size_t index) {
    std::lock_guard<std::recursive_mutex> g(impl_->lock);
    if (!key.isOpen()) return std::nullopt;
    // Passes false, since providers further down add subkeys that do not matter to this key's own
    // values.
    if (index == 0) impl_->refresh(*this, key.root(), split(key.path()), false);
    Node* n = impl_->find(key);
    if (!n || index >= n->values.size()) return std::nullopt;
    return n->values[index];
}

// Returns a copy made under the lock, so the caller may change the tree while going through the
// names. Unlike enumKey(), each call with an open key goes through refresh().
std::vector<std::string> Store::subkeys(const Key& key) {
    std::lock_guard<std::recursive_mutex> g(impl_->lock);
    std::vector<std::string> out;
    if (!key.isOpen()) return out;
    impl_->refresh(*this, key.root(), split(key.path()), true);
    if (Node* n = impl_->find(key))
        for (const auto& c : n->children) out.push_back(c->name);
    return out;
}

std::vector<NamedValue> Store::values(const Key& key) {
    std::lock_guard<std::recursive_mutex> g(impl_->lock);
    if (!key.isOpen()) return {};
    impl_->refresh(*this, key.root(), split(key.path()), false);
    Node* n = impl_->find(key);
    return n ? n->values : std::vector<NamedValue>{};
}

bool Store::save(const Key& key, const std::string& file) {
    std::ostringstream os;
    {
        // The lock covers only the building of the text; the disk is written after it is released,
        // so other threads need not wait for it.
        std::lock_guard<std::recursive_mutex> g(impl_->lock);
        Node* n = impl_->find(key);
        if (!n) return false;
        os << kHeader << '\n';
        writeTree(os, *n, "");
    }
    std::string target = fs::hostPath(file);
    if (target.empty() || fs::isDrivePath(target)) return false;
    static std::atomic<unsigned> serial{0};
    // Lies beside the target so that the rename stays within one file system and swaps the file in
    // one step. Process id and serial keep simultaneous saves apart.
    std::string temp = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << os.str();
        // Forces buffered data out so that an error such as a full disk shows before the rename,
        // while the earlier file is still in place.
        out.flush();
        if (!out) {
            out.close();
            ::unlink(temp.c_str());
            return false;
        }
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool Store::restore(const Key& key, const std::string& file) {
    // Parsed before the lock is taken and before the key is touched: a missing or malformed file
    // leaves the key as it was.
    auto tree = readTree(file);
    if (!tree) return false;
    std::lock_guard<std::recursive_mutex> g(impl_->lock);
    Node* n = impl_->find(key);
    if (!n) return false;
    // The old content is replaced, not merged, and the key keeps its own name.
    n->children = std::move(tree->children);
    n->values = std::move(tree->values);
    return true;
}

bool Store::load(Root root, const std::string& path, const std::string& file) {
    auto segs = split(path);
    if (segs.empty()) return false;
    auto tree = readTree(file);
    if (!tree) return false;
    std::lock_guard<std::recursive_mutex> g(impl_->lock);
    // Only a new key can be loaded; this also meets the condition of addChild() below that the
    // name is not yet there.
    if (impl_->find(root, segs)) return false;
    Node* n = &impl_->rootNode(root);
    // Stops before the last segment: for A\B\C, A and B are found or created here and C is added
    // after the loop.
    for (std::size_t i = 0; i + 1 < segs.size(); ++i) {
        Node* c = n->child(segs[i]);
        n = c ? c : n->addChild(segs[i]);
    }
    Node* added = n->addChild(segs.back());
    added->children = std::move(tree->children);
    added->values = std::move(tree->values);
    return true;
}

// Only registers; the callback first runs when a matching path is looked at. Ids count up from 1
// and are not handed out again after a removal.
int Store::addProvider(Root root, const std::string& prefix, std::function<void(Store&)> refresh) {
    std::lock_guard<std::recursive_mutex> g(impl_->lock);
    int id = impl_->nextId++;
    impl_->providers.push_back(
        {id, root, split(prefix), std::make_shared<std::function<void(Store&)>>(std::move(refresh))});
    return id;
}

// Keys the provider has created stay in the tree. An unknown id changes nothing.
void Store::removeProvider(int id) {
    std::lock_guard<std::recursive_mutex> g(impl_->lock);
    auto& ps = impl_->providers;
    ps.erase(std::remove_if(ps.begin(), ps.end(), [&](const Impl::Provider& p) { return p.id == id; }), ps.end());
}

// Providers remain registered, so a later look can fill their keys again.
void Store::clear() {
    std::lock_guard<std::recursive_mutex> g(impl_->lock);
    for (Node& r : impl_->roots) {
        r.children.clear();
        r.values.clear();
    }
}

Store& store() {
    // Built on first use, which the language makes safe across threads and independent of the
    // initialisation order of other globals.
    static Store s;
    return s;
}

namespace {

// One per thread, so holding back refreshes here does not affect looks made by other threads.
thread_local KeptProviderKeys* keeping = nullptr;

}  // namespace

// Only the outermost object on a thread takes charge. A nested one shares its list, and the end of
// the nested one does not end the outer span.
KeptProviderKeys::KeptProviderKeys() : outermost_(keeping == nullptr) {
    if (outermost_) keeping = this;
}

KeptProviderKeys::~KeptProviderKeys() {
    if (outermost_) keeping = nullptr;
}

bool KeptProviderKeys::firstLook(const Store* store, int provider) {
    // With no such object alive on this thread, providers are asked at every look.
    if (keeping == nullptr) return true;
    auto& looked = keeping->looked_;
    // The store is part of the pair because ids are counted per Store: two stores can both have a
    // provider 1.
    const std::pair<const Store*, int> look{store, provider};
    if (std::find(looked.begin(), looked.end(), look) != looked.end()) return false;
    looked.push_back(look);
    return true;
}

int addProvider(const std::string& prefix, std::function<void(Store&)> refresh) {
    return store().addProvider(Root::LocalMachine, prefix, std::move(refresh));
}

int addProvider(Root root, const std::string& prefix, std::function<void(Store&)> refresh) {
    return store().addProvider(root, prefix, std::move(refresh));
}

void removeProvider(int id) { store().removeProvider(id); }

}  // namespace plat::registry
