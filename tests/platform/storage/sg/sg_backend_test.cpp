// The backend over a fake sysfs whose device nodes are plain files: letters, identity, handles,
// lock bookkeeping and device-change events, without hardware.
#include "platform/storage/sg/sg_backend.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <map>

namespace plat::storage::sg {
namespace {
namespace fs = std::filesystem;

// Gives each test an empty tree with block and dev folders, in which plug() builds a USB disk. The
// members below are read by the host's functions at call time, so a test can change what the
// system looks like while a backend is alive.
class SgBackendTest : public ::testing::Test {
protected:
    // The process id keeps test processes running side by side apart. Whatever an earlier process
    // with the same id left behind is removed first.
    SgBackendTest() : root_(fs::temp_directory_path() / ("txk-sg-" + std::to_string(::getpid()))) {
        fs::remove_all(root_);
        fs::create_directories(root_ / "block");
        fs::create_directories(root_ / "dev");
    }
    ~SgBackendTest() override { fs::remove_all(root_); }

    // Creates the parent folders as needed and ends the text with a line break, as sysfs
    // attributes do.
    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text << "\n";
    }
    // Lays out one disk as sysfs shows it: the USB attributes in the port's folder, the SCSI
    // device several levels below, and the block entry pointing there. Port 1-1 gets the serial
    // "SER1-1", so disks on different ports differ in it.
    void plug(const std::string& port, const std::string& node, const std::string& devNumber = "8:16") {
        fs::path usb = root_ / "devices/usb1" / port;
        write(usb / "idVendor", "abcd");
        write(usb / "idProduct", "0001");
        write(usb / "serial", "SER" + port);
        fs::path scsi = usb / (port + ":1.0/host1/target1:0:0/1:0:0:0");
        write(scsi / "vendor", "TRX");
        write(scsi / "type", "0");
        write(root_ / "block" / node / "dev", devNumber);
        write(root_ / "block" / node / "removable", "1");
        // This link ties the node to its USB device: the vendor, product and serial files are
        // found in a folder above its target. Creating it throws if the node already has one.
        fs::create_directory_symlink(scsi, root_ / "block" / node / "device");
        // An empty plain file can be opened like a node but takes no SCSI requests.
        write(root_ / "dev" / node, "");
    }
    // Partitions sit inside the disk's block folder with device numbers of their own, which is how
    // a mounted partition can be traced to its disk.
    void addPartition(const std::string& node, const std::string& partition, const std::string& devNumber) {
        write(root_ / "block" / node / partition / "partition", "1");
        write(root_ / "block" / node / partition / "dev", devNumber);
    }

    // The host of the fake tree: a node opens as its plain file with the device number that
    // nodeNumbers_ gives it (by default the one sysfs shows); the system uses what system_ says.
    SgHost host() {
        SgHost h;
        h.open = [this](const std::string& path) {
            const std::string node = fs::path(path).filename().string();
            // Read at each open, so a tree changed after the search gives its new number.
            std::ifstream in(root_ / "block" / node / "dev");
            std::string number;
            std::getline(in, number);
            // An entry here makes the opened node disagree with sysfs, as if the name now led to
            // another device.
            if (auto it = nodeNumbers_.find(node); it != nodeNumbers_.end()) number = it->second;
            unsigned ma = 0, mi = 0;
            std::sscanf(number.c_str(), "%u:%u", &ma, &mi);
            // The descriptor belongs to a plain file, which has no device number of its own, so
            // the number is handed over beside it: "8:16" becomes makedev(8, 16).
            return OpenedNode{::open(path.c_str(), O_RDWR | O_CLOEXEC), makedev(ma, mi)};
        };
        h.system = [this] {
            // Returns a copy made under the lock, since a test may replace system_ while a backend
            // is in use.
            std::lock_guard guard(systemLock_);
            return system_;
        };
        return h;
    }

    fs::path root_;
    std::map<std::string, std::string> nodeNumbers_;
    std::mutex systemLock_;
    // The mount table, the swap table and the working folder, in this order. By default nothing is
    // mounted and the swap table has its heading only.
    SystemFiles system_{"", "Filename Type Size Used Priority\n", "/work/line"};
};

TEST_F(SgBackendTest, LettersIdentityAndHandles) {
    plug("1-1", "sdb");
    SgBackend backend(root_ / "block", root_ / "dev", 10, host());
    EXPECT_EQ(backend.presentLetters(), letterBit('D'));
    ASSERT_TRUE(backend.identity('D'));
    // The file holds "TRX"; the identity pads it to the eight characters of a SCSI vendor field.
    EXPECT_EQ(backend.identity('D')->vendor, "TRX     ");
    EXPECT_EQ(backend.identity('D')->vid, 0xabcd);
    EXPECT_FALSE(backend.identity('E'));
    // Physical drive 0 and letter D are two ways to the same disk.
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
    // The array has six bytes, so a length of 17 has to be turned down before the command is read.
    // The different error code shows that the request did not get as far as the node.
    EXPECT_EQ(handle->execute(command).transportError, kErrorInvalid);

    // Unlocking needs a lock taken earlier on this handle; without one it reports that and does
    // nothing else.
    EXPECT_EQ(handle->unlock(), kErrorNotLocked);
    EXPECT_EQ(handle->lock(), 0);
    EXPECT_EQ(handle->dismount(), 0);  // nothing of it is mounted
    EXPECT_EQ(handle->unlock(), 0);
    EXPECT_TRUE(backend.openPhysical(0));
}

TEST_F(SgBackendTest, PublishesArrivalsAndRemovals) {
    SgBackend backend(root_ / "block", root_ / "dev", 10, host());
    // The lock, the condition and the list are declared before the subscription and so are
    // destroyed after it, which keeps the callback's references valid.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<DeviceChange> changes;
    Subscription subscription = backend.subscribe([&](const DeviceChange& change) {
        std::lock_guard guard(lock);
        changes.push_back(change);
        changed.notify_all();
    });
    // Waits until at least this many changes have come, ten seconds at most. Changes that arrived
    // before the call count too, because the predicate is tested first.
    auto waitFor = [&](size_t count) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return changes.size() >= count; });
    };
    plug("2-1", "sdc");
    // The arrival has to be seen before the rename; otherwise sdc could come and go unnoticed and
    // the sequence would be shorter.
    ASSERT_TRUE(waitFor(1));
    // Replugged between two scans: the same port comes back as another node.
    fs::rename(root_ / "block" / "sdc", root_ / "block" / "sdd");
    // The rename counts as two changes, the removal of sdc and the arrival of sdd, so the total
    // goes from 1 to 3.
    ASSERT_TRUE(waitFor(3));
    fs::remove_all(root_ / "block" / "sdd");
    ASSERT_TRUE(waitFor(4));
    std::lock_guard guard(lock);
    const DeviceChange::Kind expected[] = {DeviceChange::kArrival, DeviceChange::kRemoval,
                                           DeviceChange::kArrival, DeviceChange::kRemoval};
    // waitFor proves a minimum; this makes sure there was nothing beyond the four.
    ASSERT_EQ(changes.size(), 4u);
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i].kind, expected[i]);
        // The letter is free again after each removal, so the disk gets D both times.
        EXPECT_EQ(changes[i].letters, letterBit('D'));
    }
}

// The node a search found may be another disk by the time it is opened: nothing is sent to it.
TEST_F(SgBackendTest, AnOpenedNodeThatIsNoLongerTheSearchedDiskIsRefused) {
    // One way for the disk to change between the search and the open, with a text that names it in
    // a failure.
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"the node has another device number", [this] { nodeNumbers_["sdb"] = "8:32"; }},
        {"another disk took the node name",
         [this] {
             // The new disk has the same node name and the same default number 8:16, so just its
             // USB port and serial tell it from the old one.
             fs::remove_all(root_ / "block" / "sdb");
             plug("1-2", "sdb");
         }},
        {"the USB serial number changed",
         [this] { write(root_ / "devices/usb1/1-1/serial", "OTHER"); }},
        {"the disk is gone", [this] { fs::remove_all(root_ / "block" / "sdb"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before has altered the tree, so it is built again from nothing.
        fs::remove_all(root_);
        nodeNumbers_.clear();
        plug("1-1", "sdb");
        SgBackend backend(root_ / "block", root_ / "dev", 60000, host());
        // Makes sure the search has found the disk before the change is applied.
        ASSERT_EQ(backend.presentLetters(), letterBit('D'));
        // The control: the same open succeeds on the unchanged tree, so the refusals below come
        // from the change. The handle is a temporary and is gone at the end of the statement.
        ASSERT_TRUE(backend.openLetter('D'));
        c.change();
        EXPECT_FALSE(backend.openLetter('D'));
        EXPECT_FALSE(backend.openPhysical(0));
    }
}

// A disk holding a file system or swap area of the running system is never given a letter; one
// that comes to hold one after the search is neither locked nor unmounted.
TEST_F(SgBackendTest, DisksTheSystemUsesGetNoLetterAndAreNeverLocked) {
    plug("1-1", "sdb", "8:16");
    addPartition("sdb", "sdb1", "8:17");
    addPartition("sdb", "sdb2", "8:18");
    const std::string swaps = "Filename Type Size Used Priority\n";
    struct Case {
        const char* what;
        SystemFiles system;
        bool used;
    };
    // In a mount line the third field is the device number and the fifth the mount point. 8:17 at
    // "/" is therefore sdb1 as root, which rules out the whole disk sdb. "/work" holds
    // "/work/line", but "/wo" is merely the start of its text, so paths have to be compared by
    // whole folder names.
    const Case cases[] = {
        {"nothing of it mounted", {"", swaps, "/work/line"}, false},
        {"a data volume mounted", {"36 25 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n", swaps, "/work/line"}, false},
        {"the root file system", {"36 25 8:17 / / rw - ext4 /dev/sdb1 rw\n", swaps, "/work/line"}, true},
        {"the home folders", {"36 25 8:18 / /home rw - ext4 /dev/sdb2 rw\n", swaps, "/work/line"}, true},
        {"the whole disk at /var", {"36 25 8:16 / /var rw - ext4 /dev/sdb rw\n", swaps, "/work/line"}, true},
        {"the working folder",
         {"30 1 8:1 / / rw - ext4 /dev/sda1 rw\n36 25 8:17 / /work rw - ext4 /dev/sdb1 rw\n", swaps, "/work/line"},
         true},
        {"a folder beside the working folder",
         {"30 1 8:1 / / rw - ext4 /dev/sda1 rw\n36 25 8:17 / /wo rw - ext4 /dev/sdb1 rw\n", swaps, "/work/line"},
         false},
        {"an active swap partition", {"", swaps + "/dev/sdb2 partition 1048572 0 -2\n", "/work/line"}, true},
        {"a swap partition of another disk", {"", swaps + "/dev/sda2 partition 1048572 0 -2\n", "/work/line"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No lock is needed here: the backend of the previous round was destroyed at the end of
        // its loop body.
        system_ = c.system;
        SgBackend backend(root_ / "block", root_ / "dev", 60000, host());
        EXPECT_EQ(backend.presentLetters(), c.used ? 0u : letterBit('D'));
    }
    // Back to nothing mounted, so that the disk gets a letter and a handle can be taken.
    system_ = cases[0].system;
    SgBackend backend(root_ / "block", root_ / "dev", 60000, host());
    auto handle = backend.openLetter('D');
    ASSERT_TRUE(handle);
    {
        std::lock_guard guard(systemLock_);
        // Now the root file system turns up on the disk while the handle is already open. Lock and
        // dismount have to look at the mounts again and not rely on the search.
        system_ = cases[2].system;
    }
    EXPECT_EQ(handle->lock(), EPERM);
    EXPECT_EQ(handle->dismount(), EPERM);
}

// A handle hands each request to the host's carrier on its own descriptor and reads the answer
// from what the carrier filled in, as from the kernel.
TEST_F(SgBackendTest, RequestsGoThroughTheHostsCarrierAndComeBackMapped) {
    plug("1-1", "sdb");
    struct Case {
        const char* what;
        // Plays the kernel: it fills in the request and returns 0, or returns an errno value when
        // the call itself fails.
        std::function<int(sg_io_hdr_t&)> answer;
        Reply expected;
    };
    // Bytes transferred are the buffer size less the residual: 32 - 8 = 24 in the first case, and
    // 32 where no residual is set. Check condition is an answer from the device, so it comes back
    // as status 2 with sense and no transport error, even with the driver status set. A failed
    // call or a host status becomes a transport error.
    const Case cases[] = {
        {"a good answer with a residual",
         [](sg_io_hdr_t& r) {
             r.resid = 8;
             return 0;
         },
         {0, 0, {}, 0, 24}},
        {"check condition with sense",
         [](sg_io_hdr_t& r) {
             r.status = 2;
             r.sbp[0] = 0x70;
             r.sbp[2] = 0x02;
             r.sb_len_wr = 18;
             r.driver_status = 0x08;
             return 0;
         },
         {0, 2, {0x70, 0, 0x02}, 18, 32}},
        {"the ioctl refused", [](sg_io_hdr_t&) { return ENODEV; }, {kErrorNoDevice}},
        {"the host timed out",
         [](sg_io_hdr_t& r) {
             r.host_status = 0x03;
             return 0;
         },
         {kErrorTimedOut}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SgHost h = host();
        std::vector<uint8_t> seenCdb;
        int seenDirection = 0;
        unsigned seenTimeout = 0;
        h.carry = [&](int fd, sg_io_hdr_t& request) {
            EXPECT_GE(fd, 0);
            // Copied during the call, since the request's pointers need not be valid after it.
            seenCdb.assign(request.cmdp, request.cmdp + request.cmd_len);
            seenDirection = request.dxfer_direction;
            seenTimeout = request.timeout;
            return c.answer(request);
        };
        SgBackend backend(root_ / "block", root_ / "dev", 60000, h);
        auto handle = backend.openLetter('D');
        ASSERT_TRUE(handle);
        const uint8_t cdb[10] = {0x28, 0, 0, 0, 0, 1};
        uint8_t data[32] = {};
        // The timeout is given in seconds and the sg request takes milliseconds, so 7 must arrive
        // as 7000.
        Command command{cdb, 10, kDataIn, data, sizeof data, 7};
        const Reply reply = handle->execute(command);
        EXPECT_EQ(seenCdb, std::vector<uint8_t>(cdb, cdb + 10));
        EXPECT_EQ(seenDirection, SG_DXFER_FROM_DEV);
        EXPECT_EQ(seenTimeout, 7000u);
        EXPECT_EQ(reply.transportError, c.expected.transportError);
        // After a transport error the other fields have no expected values in the table, so the
        // code alone is compared.
        if (c.expected.transportError != 0) continue;
        EXPECT_EQ(reply.status, c.expected.status);
        EXPECT_EQ(reply.senseLength, c.expected.senseLength);
        EXPECT_EQ(std::vector<uint8_t>(reply.sense, reply.sense + 3),
                  std::vector<uint8_t>(c.expected.sense, c.expected.sense + 3));
        EXPECT_EQ(reply.transferred, c.expected.transferred);
    }
}

}  // namespace
}  // namespace plat::storage::sg
