/*
 * Checks the parts of the storage layer that need no drive: the devices setting, change
 * subscriptions, the backend of the process and letter bits. A text either parses into a complete
 * DevicesSetting or gives nothing. A backend publishes a DeviceChange to its listeners, each of
 * which hears it as long as its Subscription lives. installBackend takes ownership for the whole
 * process, so a test that installs one has to take it out again.
 */
#include <gtest/gtest.h>

#include "platform/storage/storage.h"

namespace plat::storage {
namespace {

// The count follows the last colon, so a folder may contain colons itself: "emulator:/tmp/a:b:2"
// gives "/tmp/a:b" and 2. A count of 0 is valid, while 33, a negative number or trailing
// characters void the whole setting. Case matters, so "SG" is refused.
TEST(DevicesSetting, ParsesBothForms) {
    struct Case {
        const char* text;
        bool valid;
        DevicesSetting::Kind kind;
        const char* folder;
        int count;
    } cases[] = {
        {"sg", true, DevicesSetting::kSg, "", 0},
        {"emulator:drives:16", true, DevicesSetting::kEmulator, "drives", 16},
        {"emulator:/tmp/a:b:2", true, DevicesSetting::kEmulator, "/tmp/a:b", 2},
        {"emulator:drives:0", true, DevicesSetting::kEmulator, "drives", 0},
        {"emulator:drives:33", false, DevicesSetting::kSg, "", 0},
        {"emulator:drives:-1", false, DevicesSetting::kSg, "", 0},
        {"emulator:drives:4x", false, DevicesSetting::kSg, "", 0},
        {"emulator:drives:", false, DevicesSetting::kSg, "", 0},
        {"emulator::4", false, DevicesSetting::kSg, "", 0},
        {"emulator:4", false, DevicesSetting::kSg, "", 0},
        {"SG", false, DevicesSetting::kSg, "", 0},
        {"", false, DevicesSetting::kSg, "", 0},
    };
    for (const Case& c : cases) {
        auto s = parseDevicesSetting(c.text);
        ASSERT_EQ(s.has_value(), c.valid) << c.text;
        // A refused text has no value to compare; the remaining columns of its row are filler.
        if (!s) continue;
        EXPECT_EQ(s->kind, c.kind) << c.text;
        EXPECT_EQ(s->folder, c.folder) << c.text;
        EXPECT_EQ(s->count, c.count) << c.text;
    }
}

// The suffix counts only after a complete emulator setting. In "emulator:domain:3" the word is a
// folder name, and in "emulator:drives:domain" it stands where the count belongs, so that text is
// refused.
TEST(DevicesSetting, ADomainSuffixAsksForDomainDrives) {
    struct Case {
        const char* text;
        bool valid;
        bool domain;
        const char* folder;
        int count;
    } cases[] = {
        {"emulator:drives:4:domain", true, true, "drives", 4},
        {"emulator:/tmp/a:b:2:domain", true, true, "/tmp/a:b", 2},
        {"emulator:domain:3", true, false, "domain", 3},
        {"emulator:drives:4", true, false, "drives", 4},
        {"emulator:drives:domain", false, false, "", 0},
        {"emulator:drives:4:domain:domain", false, false, "", 0},
        {"sg:domain", false, false, "", 0},
    };
    for (const Case& c : cases) {
        auto s = parseDevicesSetting(c.text);
        ASSERT_EQ(s.has_value(), c.valid) << c.text;
        if (!s) continue;
        EXPECT_EQ(s->domain, c.domain) << c.text;
        EXPECT_EQ(s->folder, c.folder) << c.text;
        EXPECT_EQ(s->count, c.count) << c.text;
    }
}

// A backend without drives, whose announce lets a test publish a change at a moment of its choice.
class Announcer : public Backend {
public:
    uint32_t presentLetters() override { return 0; }
    std::optional<Identity> identity(char) override { return std::nullopt; }
    std::optional<Identity> physicalIdentity(int) override { return std::nullopt; }
    std::unique_ptr<Handle> openLetter(char) override { return nullptr; }
    std::unique_ptr<Handle> openPhysical(int) override { return nullptr; }
    void announce(uint32_t letters) { publish({DeviceChange::kArrival, letters}); }
};

TEST(Subscriptions, ListenersHearChangesUntilTheirSubscriptionEnds) {
    Announcer backend;
    std::vector<uint32_t> first, second;
    auto a = backend.subscribe([&](const DeviceChange& c) { first.push_back(c.letters); });
    {
        // This subscription ends with the block, so its listener hears D but not E.
        auto b = backend.subscribe([&](const DeviceChange& c) { second.push_back(c.letters); });
        backend.announce(letterBit('D'));
    }
    backend.announce(letterBit('E'));
    // Moving hands the subscription over without a gap: F still arrives, and the reset of the new
    // holder ends it before G.
    Subscription moved = std::move(a);
    backend.announce(letterBit('F'));
    moved.reset();
    backend.announce(letterBit('G'));
    EXPECT_EQ(first, (std::vector<uint32_t>{letterBit('D'), letterBit('E'), letterBit('F')}));
    EXPECT_EQ(second, (std::vector<uint32_t>{letterBit('D')}));
}

TEST(Subscriptions, AListenerMayUnsubscribeItself) {
    Announcer backend;
    int calls = 0;
    Subscription self;
    // The variable exists before the call so that the listener can refer to it. The reset runs
    // while publish is still calling this listener, so publish has to cope with its list changing
    // under it.
    self = backend.subscribe([&](const DeviceChange&) {
        ++calls;
        self.reset();
    });
    backend.announce(1);
    backend.announce(1);
    EXPECT_EQ(calls, 1);
}

TEST(ProcessBackend, WithoutAnInstalledBackendThereAreNoDrives) {
    // After a null install, backend() still returns a usable object that reports no letters and
    // opens nothing, so callers need no null check.
    installBackend(nullptr);
    EXPECT_EQ(backend().presentLetters(), 0u);
    EXPECT_EQ(backend().openLetter('D'), nullptr);
    auto mine = std::make_unique<Announcer>();
    // The address is taken before the move, which leaves the unique_ptr empty.
    Backend* raw = mine.get();
    installBackend(std::move(mine));
    EXPECT_EQ(&backend(), raw);
    installBackend(nullptr);
}

TEST(Letters, EitherCaseNamesTheSameLetter) {
    EXPECT_EQ(letterBit('d'), letterBit('D'));
    // A is bit 0, so the mask has its bits in alphabetical order.
    EXPECT_EQ(letterBit('A'), 1u);
    EXPECT_TRUE(isLetter('z'));
    EXPECT_FALSE(isLetter('1'));
}

}  // namespace
}  // namespace plat::storage
