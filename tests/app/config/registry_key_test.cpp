/*
 * Checks the registry key wrapper and the CD-ROM autorun switch against the platform's registry
 * store. The fixture empties that shared store around each test and installs a virtual clock. Its
 * put and get helpers go to the store directly, so SetCdromAutoRun is prepared and judged without
 * the wrapper it might itself rely on. Wrapper calls mostly answer 1 for success and 0 for
 * failure, while SetCdromAutoRun answers 0 for success and a number for the step that failed.
 */
#include "app/config/registry_key.h"

#include <gtest/gtest.h>

#include "app/config/cdrom_autorun.h"
#include "param_file.h"
#include "platform/sys/clock.h"

namespace {

using Root = CRegistryKey::Root;
namespace reg = plat::registry;

constexpr const char* Cdrom = "SYSTEM\\CurrentControlSet\\Services\\Cdrom";
constexpr const char* Explorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";

// The store outlives a single test, so it is cleared on both sides: before, against leftovers from
// elsewhere, and after, to leave none behind.
class RegistryTest : public ::testing::Test {
protected:
    RegistryTest() { reg::store().clear(); }
    ~RegistryTest() override { reg::store().clear(); }

    // Creates the key when needed. It returns void because ASSERT_TRUE requires that; a failure
    // ends this helper but not the test that called it.
    static void put(Root root, const char* path, const char* name, uint32_t v) {
        auto key = reg::store().create(root, path);
        ASSERT_TRUE(key);
        reg::store().setDword(*key, name, v);
    }
    // A missing key, a missing value and a value that is no number all give nullopt, so one
    // comparison covers "was not created" too.
    static std::optional<uint32_t> get(Root root, const char* path, const char* name) {
        auto key = reg::store().open(root, path);
        if (!key) return std::nullopt;
        auto v = reg::store().queryValue(*key, name);
        return v ? v->asDword() : std::nullopt;
    }

    // Declared before useClock, which refers to it and has to be destroyed first.
    plat::VirtualClock clock;
    plat::ScopedClock useClock{clock};
};

TEST_F(RegistryTest, KeyWrapperReadsAndWritesValues) {
    CRegistryKey key;
    // Open does not create: the key is absent, so the wrapper stays closed until Create.
    EXPECT_EQ(key.Open(Root::LocalMachine, "SOFTWARE\\Txk"), 0);
    EXPECT_FALSE(key.Key.isOpen());
    ASSERT_EQ(key.Create(Root::LocalMachine, "SOFTWARE\\Txk"), 1);
    EXPECT_EQ(key.SetString("Name", "K461"), 1);
    EXPECT_EQ(key.SetDWORD("Count", 16), 1);

    // Start values that differ from the results, so that a failed query can be seen to reset its
    // output to "" and 0.
    std::string text = "old";
    uint32_t number = 5;
    EXPECT_EQ(key.QueryString("Name", text), 1);
    EXPECT_EQ(text, "K461");
    EXPECT_EQ(key.QueryDWORD("Count", number), 1);
    EXPECT_EQ(number, 16u);
    EXPECT_EQ(key.QueryString("Missing", text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(key.QueryDWORD("Missing", number), 0);
    EXPECT_EQ(number, 0u);
    EXPECT_EQ(key.QueryDWORD("Name", number), 1);  // any 4-byte value reads as a number
    // The write takes 300 characters, but a query hands back at most 255 of them.
    EXPECT_EQ(key.SetString("Long", std::string(300, 'x')), 1);
    EXPECT_EQ(key.QueryString("Long", text), 1);
    EXPECT_EQ(text.size(), 255u);

    EXPECT_EQ(key.DeleteValue("Name"), 1);
    EXPECT_EQ(key.DeleteValue("Name"), 0);
    // Close breaks the pattern of the other calls: 0 is success here, and a second Close reports
    // an invalid handle.
    EXPECT_EQ(key.Close(), 0);
    EXPECT_EQ(key.Close(), CRegistryKey::ErrorInvalidHandle);
    EXPECT_EQ(key.SetDWORD("Count", 1), 0);
    EXPECT_EQ(key.DeleteKey(Root::LocalMachine, "SOFTWARE\\Txk"), 1);
    EXPECT_EQ(key.Open(Root::LocalMachine, "SOFTWARE\\Txk"), 0);
}

TEST_F(RegistryTest, KeyWrapperSavesRestoresAndLoadsHives) {
    std::string file = TempFolder() + "/hive.reg";
    CRegistryKey key;
    ASSERT_EQ(key.Create(Root::CurrentUser, "Saved"), 1);
    key.SetDWORD("A", 1);
    EXPECT_EQ(key.SaveHive(file), 1);
    // Changed after saving, so that reading 1 again proves the restore replaced the live value.
    key.SetDWORD("A", 2);
    EXPECT_EQ(key.RestoreHive(file, 0), 1);
    uint32_t v = 0;
    EXPECT_EQ(key.QueryDWORD("A", v), 1);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(key.LoadHive(Root::LocalMachine, "Loaded", file), 1);
    EXPECT_EQ(get(Root::LocalMachine, "Loaded", "A"), 1u);
    EXPECT_EQ(key.RestoreHive(TempFolder() + "/no-hive.reg", 0), 0);
}

// One starting state of the two settings, the call's argument, and the state expected afterwards.
struct AutoRunCase {
    const char* what;
    std::optional<uint32_t> autoRun;  // none: the Cdrom key is missing
    std::optional<uint32_t> noDriveTypes;  // none: the Explorer key is missing
    uint8_t enable;
    int result;
    uint8_t oldValue;
    std::optional<uint32_t> autoRunAfter, noDriveTypesAfter;
};

// Lets GoogleTest name a failing row by its text.
std::ostream& operator<<(std::ostream& os, const AutoRunCase& c) { return os << c.what; }

class SetCdromAutoRunCase : public RegistryTest, public ::testing::WithParamInterface<AutoRunCase> {};

TEST_P(SetCdromAutoRunCase, SwitchesBothSettings) {
    const AutoRunCase& c = GetParam();
    if (c.autoRun) put(Root::LocalMachine, Cdrom, "AutoRun", *c.autoRun);
    if (c.noDriveTypes) put(Root::CurrentUser, Explorer, "NoDriveTypeAutoRun", *c.noDriveTypes);
    // 7 is neither an AutoRun setting nor the 255 that failures report, so an untouched output
    // would show.
    uint8_t old = 7;
    EXPECT_EQ(SetCdromAutoRun(c.enable, old), c.result);
    EXPECT_EQ(old, c.oldValue);
    EXPECT_EQ(get(Root::LocalMachine, Cdrom, "AutoRun"), c.autoRunAfter);
    EXPECT_EQ(get(Root::CurrentUser, Explorer, "NoDriveTypeAutoRun"), c.noDriveTypesAfter);
}

// 181 is 145 plus 0x24, the policy bits for CD-ROM (0x20) and removable drives (0x04). The old
// value is AutoRun before the change. AutoRun is written before the policy is opened, so in the
// last row it is already 0 when the call ends with 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetCdromAutoRunCase,
    ::testing::Values(AutoRunCase{"already off", 0u, 181u, 0, 0, 0, 0u, 181u},
                      AutoRunCase{"switched off", 1u, 145u, 0, 0, 1, 0u, 181u},
                      AutoRunCase{"switched on", 0u, 181u, 1, 0, 0, 1u, 145u},
                      AutoRunCase{"no Cdrom service", std::nullopt, 181u, 0, 1, 255, std::nullopt, 181u},
                      AutoRunCase{"no Explorer policy", 1u, std::nullopt, 0, 3, 255, 0u, std::nullopt}));

// Here the keys exist but are empty. Codes 2 and 4 mean a missing value, where 1 and 3 mean a
// missing key, in the order in which the steps run.
TEST_F(RegistryTest, SetCdromAutoRunStopsAtAMissingValue) {
    reg::store().create(Root::LocalMachine, Cdrom);
    uint8_t old = 7;
    EXPECT_EQ(SetCdromAutoRun(0, old), 2);
    EXPECT_EQ(old, 255);
    put(Root::LocalMachine, Cdrom, "AutoRun", 1);
    reg::store().create(Root::CurrentUser, Explorer);
    EXPECT_EQ(SetCdromAutoRun(0, old), 4);
    EXPECT_EQ(old, 255);
}

}  // namespace
