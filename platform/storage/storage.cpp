/*
 * Gives the process one backend of drives and keeps each backend's list of change listeners.
 * Callers reach the drives through backend(), which answers with an empty backend until one is
 * installed. A Subscription holds a plain pointer to its backend and ends itself through it, so
 * the backend must outlive it. The setting parser accepts a text only when it can read it in full.
 */
#include "platform/storage/storage.h"

#include <atomic>
#include <charconv>

namespace plat::storage {

Subscription::Subscription(Subscription&& other) noexcept : backend_(other.backend_), id_(other.id_) {
    other.backend_ = nullptr;
}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // Ends the subscription held so far; without this its listener would stay registered with
        // nobody left to remove it.
        reset();
        backend_ = other.backend_;
        id_ = other.id_;
        other.backend_ = nullptr;
    }
    return *this;
}

Subscription::~Subscription() { reset(); }

void Subscription::reset() {
    if (backend_) backend_->unsubscribe(id_);
    backend_ = nullptr;
}

Subscription Backend::subscribe(ChangeListener listener) {
    std::lock_guard guard(listenersLock_);
    int id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return Subscription(this, id);
}

// The lock is held while listeners run, so an unsubscribe never returns while its listener is
// still being called; it is recursive so that a listener may subscribe or unsubscribe.
void Backend::publish(const DeviceChange& change) {
    std::lock_guard guard(listenersLock_);
    // Runs over a copy, since a listener that subscribes or unsubscribes changes listeners_ and
    // would invalidate the loop.
    auto current = listeners_;
    for (auto& [id, listener] : current) listener(change);
}

void Backend::unsubscribe(int id) {
    std::lock_guard guard(listenersLock_);
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

namespace {

class NoDrives : public Backend {
public:
    uint32_t presentLetters() override { return 0; }
    std::optional<Identity> identity(char) override { return std::nullopt; }
    std::optional<Identity> physicalIdentity(int) override { return std::nullopt; }
    std::unique_ptr<Handle> openLetter(char) override { return nullptr; }
    std::unique_ptr<Handle> openPhysical(int) override { return nullptr; }
};

NoDrives noDrives;
std::unique_ptr<Backend> owned;
std::atomic<Backend*> current{nullptr};

bool parseCount(const std::string& text, int& count) {
    if (text.empty()) return false;
    // from_chars stops at the first character that is no digit: "12x" parses as 12 and only the
    // end test refuses it, while "-1" parses and fails the range test.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    return error == std::errc() && end == text.data() + text.size() && count >= 0 &&
           count <= kMaxEmulatedDrives;
}

std::optional<DevicesSetting> withDomain(std::optional<DevicesSetting> setting) {
    // A domain flag that is already set means the suffix came twice, which is refused.
    if (!setting || setting->kind != DevicesSetting::kEmulator || setting->domain) return std::nullopt;
    setting->domain = true;
    return setting;
}

}  // namespace

Backend& backend() {
    Backend* b = current.load(std::memory_order_acquire);
    return b ? *b : noDrives;
}

void installBackend(std::unique_ptr<Backend> replacement) {
    // The new pointer is published before the assignment below destroys the old backend; a null
    // replacement brings back noDrives.
    current.store(replacement.get(), std::memory_order_release);
    owned = std::move(replacement);
}

std::optional<DevicesSetting> parseDevicesSetting(const std::string& text) {
    if (text == "sg") return DevicesSetting{};
    const std::string prefix = "emulator:";
    if (text.rfind(prefix, 0) != 0) return std::nullopt;
    const std::string domainSuffix = ":domain";
    DevicesSetting setting;
    setting.domain = text.size() > domainSuffix.size() &&
                     text.compare(text.size() - domainSuffix.size(), domainSuffix.size(), domainSuffix) == 0;
    if (setting.domain) return withDomain(parseDevicesSetting(text.substr(0, text.size() - domainSuffix.size())));
    // The last colon parts folder and count: in "emulator:/a:b:4" it is at 13, giving folder
    // "/a:b" and count 4. In "emulator:4" it is the prefix's own, at 8, and the test below refuses
    // it.
    auto colon = text.rfind(':');
    setting.kind = DevicesSetting::kEmulator;
    setting.folder = text.substr(prefix.size(), colon - prefix.size());
    if (colon < prefix.size() || setting.folder.empty()) return std::nullopt;
    if (!parseCount(text.substr(colon + 1), setting.count)) return std::nullopt;
    return setting;
}

}  // namespace plat::storage
