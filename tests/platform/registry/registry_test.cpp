/*
 * Pins down the behaviour of the registry store: keys, typed values, enumeration, deletion,
 * providers, saved files and use from several threads. Tests get a handle from create or open and
 * pass it to the value and enumeration calls, so a lookup goes from root and path to handle to
 * value. Provider tests count callback runs to show which looks rebuild a subtree and which read
 * what is already there. The last test works on the process-wide store and has to take its
 * provider out again.
 */
#include "platform/registry/registry.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace reg = plat::registry;
using reg::Root;

namespace {

// gtest builds a new fixture object for each test, so keys and providers put into this store do
// not reach the next test.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { s.clear(); }
    reg::Store s;
};

TEST_F(Registry, OpenCreateAndCaseInsensitiveNames) {
    EXPECT_FALSE(s.open(Root::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\Cdrom"));
    auto k = s.create(Root::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\Cdrom");
    ASSERT_TRUE(k);
    EXPECT_TRUE(s.setDword(*k, "AutoRun", 1));
    // The value is written through the first handle and read through this one, which shows that
    // both spellings reach one key.
    auto again = s.open(Root::LocalMachine, "system\\currentcontrolset\\SERVICES\\cdrom");
    ASSERT_TRUE(again);
    EXPECT_EQ(s.queryValue(*again, "autorun")->asDword(), 1u);
    EXPECT_EQ(s.queryValue(*again, "AUTORUN")->type, reg::Type::Dword);
    // Roots are separate.
    EXPECT_FALSE(s.open(Root::CurrentUser, "SYSTEM\\CurrentControlSet\\Services\\Cdrom"));
    // Names keep the case they were made with.
    auto services = s.open(Root::LocalMachine, "SYSTEM\\CURRENTCONTROLSET\\Services");
    ASSERT_TRUE(services);
    // Cdrom comes back as first spelled, though its parent was opened here in capitals.
    EXPECT_EQ(s.enumKey(*services, 0), std::optional<std::string>("Cdrom"));
    // Relative open and create.
    auto cdrom = s.open(*services, "CDROM");
    ASSERT_TRUE(cdrom);
    // Disk does not exist yet, so create has to make the missing parent on the way to Enum. The
    // absolute path below then finds the same key.
    EXPECT_TRUE(s.create(*services, "Disk\\Enum"));
    EXPECT_TRUE(s.exists(Root::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum"));
    EXPECT_TRUE(s.open(Root::LocalMachine, ""));  // the root itself
}

TEST_F(Registry, ValuesOfEachType) {
    auto k = s.create(Root::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer");
    ASSERT_TRUE(k);
    EXPECT_TRUE(s.setDword(*k, "NoDriveTypeAutoRun", 0x91));
    EXPECT_TRUE(s.setString(*k, "Text", "hello"));
    EXPECT_TRUE(s.setBinary(*k, "Bytes", {1, 2, 3}));
    EXPECT_EQ(s.queryValue(*k, "NoDriveTypeAutoRun")->asDword(), 0x91u);
    auto text = s.queryValue(*k, "text");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->type, reg::Type::String);
    EXPECT_EQ(text->asString(), "hello");
    EXPECT_EQ(text->data.size(), 5u);  // no terminating zero
    EXPECT_FALSE(text->asDword());
    EXPECT_EQ(s.queryValue(*k, "Bytes")->data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(s.setDword(*k, "noDRIVEtypeAUTORUN", 0xB5));  // overwrites, keeps place and name
    EXPECT_EQ(s.enumValue(*k, 0)->name, "NoDriveTypeAutoRun");
    EXPECT_EQ(s.enumValue(*k, 0)->value.asDword(), 0xB5u);
    EXPECT_TRUE(s.deleteValue(*k, "TEXT"));
    // Deletion reports whether there was something to remove, so a second call for the same name
    // gives false.
    EXPECT_FALSE(s.deleteValue(*k, "TEXT"));
    EXPECT_FALSE(s.queryValue(*k, "Text"));
    // An empty name is a value name of its own: it holds the key's default value.
    EXPECT_TRUE(s.setString(*k, "", "default value"));
    EXPECT_EQ(s.queryValue(*k, "")->asString(), "default value");
}

TEST_F(Registry, EnumerationOrder) {
    auto usbstor = s.create(Root::LocalMachine, "SYSTEM\\CurrentControlSet\\Enum\\USBSTOR");
    ASSERT_TRUE(usbstor);
    // Created out of order and in mixed case on purpose. Plain byte order would put "cdrom" last,
    // because lower-case letters follow capitals; the expected list has it first, so sorting
    // ignores case.
    for (const char* n : {"Disk&Ven_b", "cdrom&Ven_x", "Disk&Ven_A", "Other"}) ASSERT_TRUE(s.create(*usbstor, n));
    std::vector<std::string> names;
    // The loop has no upper bound: it relies on enumKey giving an empty result one past the last
    // subkey.
    for (std::size_t i = 0;; ++i) {
        auto n = s.enumKey(*usbstor, i);
        if (!n) break;
        names.push_back(*n);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"cdrom&Ven_x", "Disk&Ven_A", "Disk&Ven_b", "Other"}));
    EXPECT_EQ(s.subkeys(*usbstor), names);
    auto k = s.open(*usbstor, "Other");
    s.setString(*k, "z", "1");
    s.setString(*k, "a", "2");
    s.setString(*k, "m", "3");
    EXPECT_EQ(s.enumValue(*k, 0)->name, "z");  // values in the order they were set
    EXPECT_EQ(s.enumValue(*k, 2)->name, "m");
    EXPECT_FALSE(s.enumValue(*k, 3));
    EXPECT_EQ(s.values(*k).size(), 3u);
}

TEST_F(Registry, DeleteKeysAndStaleHandles) {
    auto k = s.create(Root::LocalMachine, "A\\B\\C");
    ASSERT_TRUE(k);
    // deleteKey takes a leaf only, so C has to go before B could; deleteTree below has no such
    // limit.
    EXPECT_FALSE(s.deleteKey(Root::LocalMachine, "A\\B"));  // has a subkey
    EXPECT_TRUE(s.deleteKey(Root::LocalMachine, "a\\b\\c"));
    // The handle outlives its key. Calls through it must fail and not bring the key back.
    EXPECT_FALSE(s.setString(*k, "x", "y"));                // the key is gone
    EXPECT_FALSE(s.queryValue(*k, "x"));
    EXPECT_FALSE(s.enumKey(*k, 0));
    // C was deleted above, so this makes it anew with D inside, giving deleteTree two levels below
    // B to remove.
    s.create(Root::LocalMachine, "A\\B\\C\\D");
    EXPECT_TRUE(s.deleteTree(Root::LocalMachine, "A\\B"));
    EXPECT_FALSE(s.exists(Root::LocalMachine, "A\\B\\C\\D"));
    EXPECT_TRUE(s.exists(Root::LocalMachine, "A"));
    EXPECT_FALSE(s.deleteKey(Root::LocalMachine, "Missing"));
    // An empty path means the root itself, which neither kind of deletion accepts.
    EXPECT_FALSE(s.deleteKey(Root::LocalMachine, ""));
    EXPECT_FALSE(s.deleteTree(Root::LocalMachine, ""));
}

TEST_F(Registry, ProvidersRefreshOnOpenAndEnumeration) {
    // Captured by reference, so changing the letter later plays a drive that moves, without
    // touching the store.
    int letter = 'E';
    int refreshes = 0;
    int id = s.addProvider(Root::LocalMachine, "SYSTEM\\MountedDevices", [&](reg::Store& st) {
        ++refreshes;
        // The subtree is cleared before it is rebuilt; otherwise the value for the former letter
        // would stay beside the new one.
        st.deleteTree(Root::LocalMachine, "SYSTEM\\MountedDevices");
        auto k = st.create(Root::LocalMachine, "SYSTEM\\MountedDevices");  // no refresh inside a refresh
        std::string name = "\\DosDevices\\" + std::string(1, static_cast<char>(letter)) + ":";
        st.setBinary(*k, name, reg::toUtf16Le("\\??\\USBSTOR#CdRom&Ven_X&Prod_Y&Rev_1#0123&0#{53f5}"));
    });
    auto k = s.open(Root::LocalMachine, "SYSTEM\\MountedDevices");
    ASSERT_TRUE(k);
    // Registering the provider does not run it: the single refresh comes from the open above.
    EXPECT_EQ(refreshes, 1);
    auto v = s.queryValue(*k, "\\DosDevices\\E:");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, reg::Type::Binary);
    EXPECT_EQ(reg::fromUtf16Le(v->data).substr(0, 12), "\\??\\USBSTOR#");
    // The drive moves to another letter: the next open sees it.
    letter = 'F';
    k = s.open(Root::LocalMachine, "system\\mounteddevices");
    // Two opens, two refreshes: the queryValue in between read the stored value without asking the
    // provider.
    EXPECT_EQ(refreshes, 2);
    EXPECT_FALSE(s.queryValue(*k, "\\DosDevices\\E:"));
    EXPECT_TRUE(s.queryValue(*k, "\\DosDevices\\F:"));
    // An enumeration from index 0 refreshes too; later indexes do not.
    letter = 'G';
    // This refresh deletes and recreates the key that k was opened on, yet the same handle reads
    // the new value.
    EXPECT_EQ(s.enumValue(*k, 0)->name, "\\DosDevices\\G:");
    EXPECT_EQ(refreshes, 3);
    EXPECT_FALSE(s.enumValue(*k, 1));
    EXPECT_EQ(refreshes, 3);
    // Keys outside the prefix do not ask the provider; enumerating a key above it does.
    s.create(Root::LocalMachine, "SYSTEM\\Other");
    EXPECT_EQ(refreshes, 3);
    auto system = s.open(Root::LocalMachine, "SYSTEM");
    EXPECT_EQ(refreshes, 3);
    // Listing all subkeys counts as one enumeration from the start, so it adds one refresh, not
    // one per subkey.
    EXPECT_EQ(s.subkeys(*system), (std::vector<std::string>{"MountedDevices", "Other"}));
    EXPECT_EQ(refreshes, 4);
    // The prefix belongs to a root as well: the same path under another root leaves the count at
    // 4.
    s.open(Root::CurrentUser, "SYSTEM\\MountedDevices");
    EXPECT_EQ(refreshes, 4);
    s.removeProvider(id);
    s.open(Root::LocalMachine, "SYSTEM\\MountedDevices");
    EXPECT_EQ(refreshes, 4);
}

TEST_F(Registry, KeptProviderKeysRefreshOncePerProviderForTheKeepingThreadOnly) {
    int mounted = 0, usb = 0;
    s.addProvider(Root::LocalMachine, "SYSTEM\\MountedDevices", [&](reg::Store& st) {
        ++mounted;
        st.create(Root::LocalMachine, "SYSTEM\\MountedDevices");
    });
    s.addProvider(Root::LocalMachine, "SYSTEM\\Enum\\USBSTOR", [&](reg::Store& st) {
        ++usb;
        st.create(Root::LocalMachine, "SYSTEM\\Enum\\USBSTOR\\Disk");
    });
    {
        // While this object lives, repeated looks on this thread reuse what the first look built.
        // Three rounds of opens below therefore leave both counters at 1.
        reg::KeptProviderKeys keys;
        for (int look = 0; look < 3; ++look) {
            ASSERT_TRUE(s.open(Root::LocalMachine, "SYSTEM\\MountedDevices"));
            auto disk = s.open(Root::LocalMachine, "SYSTEM\\Enum\\USBSTOR\\Disk");
            ASSERT_TRUE(disk);
            // An enumeration from index 0 would normally refresh; here it must not raise the usb
            // counter.
            EXPECT_FALSE(s.enumKey(*disk, 0));
        }
        EXPECT_EQ(mounted, 1);
        EXPECT_EQ(usb, 1);
        {
            reg::KeptProviderKeys inner;
            s.open(Root::LocalMachine, "SYSTEM\\MountedDevices");
        }
        s.open(Root::LocalMachine, "SYSTEM\\MountedDevices");
        EXPECT_EQ(mounted, 1);  // the inner one ending does not end the outer one's keeping
        // Keeping is tied to the thread that asked for it, so an open from another thread runs the
        // provider again and brings the count to 2.
        std::thread([&] { s.open(Root::LocalMachine, "SYSTEM\\MountedDevices"); }).join();
        EXPECT_EQ(mounted, 2);
        // Another store's providers are its own.
        reg::Store other;
        int others = 0;
        other.addProvider(Root::LocalMachine, "SYSTEM\\MountedDevices", [&](reg::Store&) { ++others; });
        other.open(Root::LocalMachine, "SYSTEM\\MountedDevices");
        EXPECT_EQ(others, 1);
    }
    // With the keeping over, both opens refresh again: 2 from before plus 2 makes 4.
    s.open(Root::LocalMachine, "SYSTEM\\MountedDevices");
    s.open(Root::LocalMachine, "SYSTEM\\MountedDevices");
    EXPECT_EQ(mounted, 4);
}

TEST_F(Registry, ProviderBelowPrefixAndUsbTree) {
    s.addProvider(Root::LocalMachine, "SYSTEM\\CurrentControlSet\\Enum\\USB", [](reg::Store& st) {
        auto k = st.create(Root::LocalMachine, "SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_1234&Pid_5678\\0123456789AB");
        st.setString(*k, "ParentIdPrefix", "7&1a2b3c&0");
    });
    // The key lies two levels below the provider's prefix and does not exist until the provider
    // runs, so the refresh has to come before the lookup. The last part also differs in case.
    auto inst = s.open(Root::LocalMachine, "SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_1234&Pid_5678\\0123456789ab");
    ASSERT_TRUE(inst);
    EXPECT_EQ(s.queryValue(*inst, "ParentIdPrefix")->asString(), "7&1a2b3c&0");
}

TEST_F(Registry, SaveRestoreAndLoad) {
    txktest::TempFolder folder;
    std::string dir = folder.path().string(), file = dir + "/hive.txt";
    auto k = s.create(Root::LocalMachine, "SOFTWARE\\Vendor");
    // Blanks, a percent sign, a backslash and a line break must all survive the trip through the
    // file. In a value name the backslash is an ordinary character, not a path separator.
    s.setString(*k, "Name with blanks % and \\ slash", "text\nwith line break");
    s.setDword(*k, "Number", 0xDEADBEEF);
    // A value with no bytes still has to exist after the restore, which differs from having no
    // value.
    s.setBinary(*k, "Empty", {});
    auto sub = s.create(*k, "Sub Key\\Deeper");
    // Covers the default value of a nested key, with bytes that are awkward in text: zero, 255,
    // and 10, the line feed.
    s.setBinary(*sub, "", {0, 255, 10});
    ASSERT_TRUE(s.save(*k, file));

    // Restore replaces what the key holds.
    s.setDword(*k, "Number", 1);
    s.create(*k, "Added later");
    ASSERT_TRUE(s.restore(*k, file));
    EXPECT_EQ(s.queryValue(*k, "Number")->asDword(), 0xDEADBEEFu);
    EXPECT_FALSE(s.exists(Root::LocalMachine, "SOFTWARE\\Vendor\\Added later"));
    EXPECT_EQ(s.queryValue(*k, "Name with blanks % and \\ slash")->asString(), "text\nwith line break");
    EXPECT_TRUE(s.queryValue(*k, "Empty")->data.empty());

    // Load puts the saved tree at a new key, in another root.
    ASSERT_TRUE(s.load(Root::CurrentUser, "Loaded\\Copy", file));
    auto deeper = s.open(Root::CurrentUser, "Loaded\\Copy\\Sub Key\\Deeper");
    ASSERT_TRUE(deeper);
    EXPECT_EQ(s.queryValue(*deeper, "")->data, (std::vector<uint8_t>{0, 255, 10}));
    EXPECT_FALSE(s.load(Root::CurrentUser, "Loaded\\Copy", file));  // exists already

    // Bad files change nothing.
    { std::ofstream(dir + "/bad.txt") << "not a saved registry\n"; }
    EXPECT_FALSE(s.restore(*k, dir + "/bad.txt"));
    EXPECT_FALSE(s.restore(*k, dir + "/missing.txt"));
    EXPECT_EQ(s.queryValue(*k, "Number")->asDword(), 0xDEADBEEFu);
    // save does not create missing folders; it fails.
    EXPECT_FALSE(s.save(*k, dir + "/no/folder/x.txt"));
}

TEST_F(Registry, ThreadSafe) {
    auto base = s.create(Root::LocalMachine, "Stress");
    std::atomic<int> refreshes{0};
    // The callback empties and refills its subtree while other threads read it. They must see the
    // five keys complete, not the gap between deletion and creation.
    s.addProvider(Root::LocalMachine, "Stress\\Provided", [&](reg::Store& st) {
        ++refreshes;
        st.deleteTree(Root::LocalMachine, "Stress\\Provided");
        auto k = st.create(Root::LocalMachine, "Stress\\Provided");
        for (int i = 0; i < 5; ++i) st.create(*k, "K" + std::to_string(i));
    });
    std::vector<std::thread> ts;
    for (int t = 0; t < 8; ++t)
        ts.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                auto k = s.create(*base, "T" + std::to_string(t));
                s.setDword(*k, "v" + std::to_string(i % 10), static_cast<uint32_t>(i));
                auto p = s.open(Root::LocalMachine, "Stress\\Provided");
                // A failed ASSERT inside the lambda returns from this thread's function alone; the
                // other threads go on.
                ASSERT_TRUE(p);
                EXPECT_EQ(s.subkeys(*p).size(), 5u);
            }
        });
    // The threads use locals of the test by reference, so they must end before those go out of
    // scope.
    for (auto& t : ts) t.join();
    // Eight keys T0 to T7, one per thread however often it was created, plus Provided.
    EXPECT_EQ(s.subkeys(*base).size(), 9u);
    // 8 threads times 300 opens give at least 2400 refreshes; the subkeys calls enumerate too and
    // may add more, hence no exact number.
    EXPECT_GE(refreshes.load(), 8 * 300);
}

TEST(RegistryGlobal, ProcessWideStoreAndHelpers) {
    int calls = 0;
    int id = reg::addProvider("SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum", [&](reg::Store& st) {
        ++calls;
        auto k = st.create(Root::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum");
        st.setDword(*k, "Count", 2);
    });
    auto k = reg::store().open(Root::LocalMachine, "System\\CurrentControlSet\\Services\\Disk\\Enum");
    ASSERT_TRUE(k);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reg::store().queryValue(*k, "Count")->asDword(), 2u);
    // The callback refers to a local counter and the store outlives this test, so leaving the
    // provider in would let a later open write to a dead variable.
    reg::removeProvider(id);
    EXPECT_EQ(reg::toUtf16Le("A:"), (std::vector<uint8_t>{'A', 0, ':', 0}));
    // Decoding stops at the first zero unit, so "c" is dropped.
    EXPECT_EQ(reg::fromUtf16Le({'a', 0, 'b', 0, 0, 0, 'c', 0}), "ab");
    // Dwords are stored with the lowest byte first: 0x01020304 becomes 4, 3, 2, 1.
    EXPECT_EQ(reg::Value::fromDword(0x01020304).data, (std::vector<uint8_t>{4, 3, 2, 1}));
}

}  // namespace
