// The backend over a fake sysfs whose device nodes are plain files: letters, identity, handles,
// lock bookkeeping and device-change events, without hardware.
#include "platform/storage/sg/sg_backend.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include <unistd.h>

namespace plat::storage::sg {
namespace {
namespace fs = std::filesystem;

class SgBackendTest : public ::testing::Test {
protected:
    SgBackendTest() : root_(fs::temp_directory_path() / ("txk-sg-" + std::to_string(::getpid()))) {
        fs::remove_all(root_);
        fs::create_directories(root_ / "block");
        fs::create_directories(root_ / "dev");
    }
    ~SgBackendTest() override { fs::remove_all(root_); }

    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text << "\n";
    }
    void plug(const std::string& port, const std::string& node) {
        fs::path usb = root_ / "devices/usb1" / port;
        write(usb / "idVendor", "abcd");
        write(usb / "idProduct", "0001");
        fs::path scsi = usb / (port + ":1.0/host1/target1:0:0/1:0:0:0");
        write(scsi / "vendor", "TRX");
        write(scsi / "type", "0");
        write(root_ / "block" / node / "dev", "8:16");
        write(root_ / "block" / node / "removable", "1");
        fs::create_directory_symlink(scsi, root_ / "block" / node / "device");
        write(root_ / "dev" / node, "");
    }

    fs::path root_;
};

TEST_F(SgBackendTest, LettersIdentityAndHandles) {
    plug("1-1", "sdb");
    SgBackend backend(root_ / "block", root_ / "dev", 10);
    EXPECT_EQ(backend.presentLetters(), letterBit('D'));
    ASSERT_TRUE(backend.identity('D'));
    EXPECT_EQ(backend.identity('D')->vendor, "TRX     ");
    EXPECT_EQ(backend.identity('D')->vid, 0xabcd);
    EXPECT_FALSE(backend.identity('E'));
    EXPECT_EQ(backend.physicalIdentity(0)->letter, 'D');
    EXPECT_FALSE(backend.openLetter('E'));
    EXPECT_EQ(backend.nodeName('D'), (root_ / "dev" / "sdb").string());
    EXPECT_FALSE(backend.nodeName('E'));

    auto handle = backend.openLetter('D');
    ASSERT_TRUE(handle);
    const uint8_t cdb[6] = {};
    Command command;
    command.cdb = cdb;
    command.cdbLength = 6;
    Reply reply = handle->execute(command);
    EXPECT_EQ(reply.transportError, ENOTTY);  // a node that takes no SG_IO: a positive code
    command.cdbLength = 17;
    EXPECT_EQ(handle->execute(command).transportError, kErrorInvalid);

    EXPECT_EQ(handle->unlock(), kErrorNotLocked);
    EXPECT_EQ(handle->lock(), 0);
    EXPECT_EQ(handle->dismount(), 0);  // nothing of it is mounted
    EXPECT_EQ(handle->unlock(), 0);
    EXPECT_TRUE(backend.openPhysical(0));
}

TEST_F(SgBackendTest, PublishesArrivalsAndRemovals) {
    SgBackend backend(root_ / "block", root_ / "dev", 10);
    std::mutex lock;
    std::condition_variable changed;
    std::vector<DeviceChange> changes;
    Subscription subscription = backend.subscribe([&](const DeviceChange& change) {
        std::lock_guard guard(lock);
        changes.push_back(change);
        changed.notify_all();
    });
    auto waitFor = [&](size_t count) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return changes.size() >= count; });
    };
    plug("2-1", "sdc");
    ASSERT_TRUE(waitFor(1));
    // Replugged between two scans: the same port comes back as another node.
    fs::rename(root_ / "block" / "sdc", root_ / "block" / "sdd");
    ASSERT_TRUE(waitFor(3));
    fs::remove_all(root_ / "block" / "sdd");
    ASSERT_TRUE(waitFor(4));
    std::lock_guard guard(lock);
    const DeviceChange::Kind expected[] = {DeviceChange::kArrival, DeviceChange::kRemoval,
                                           DeviceChange::kArrival, DeviceChange::kRemoval};
    ASSERT_EQ(changes.size(), 4u);
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i].kind, expected[i]);
        EXPECT_EQ(changes[i].letters, letterBit('D'));
    }
}

}  // namespace
}  // namespace plat::storage::sg
