/*
 * Runs the emulated drives through the storage backend interface, the way a program using real
 * drives would: letters, identities, handles, SCSI commands, volume locks and change events. The
 * drives keep their state in a folder, so a second backend on the same folder continues where the
 * first one stopped. Plugging is done through the farm behind the backend, and the tests check
 * that letters, open handles and events all follow it. The last test does this from many threads
 * at once.
 */
#include <atomic>
#include <fstream>
#include <thread>

#include "emulator/backend/emulator_backend.h"
#include "tests/emulator/drive_fixture.h"

namespace emu {
namespace {

using namespace plat::storage;

using emutest::Bytes;
using emutest::cdb12;

class EmulatorBackendTest : public ::testing::Test {
protected:
    // The subscription starts after the backend is built, so seen holds only changes made by the
    // test and not the drives present from the start.
    void start(int count) {
        backend = std::make_unique<EmulatorBackend>(folder.path(), count);
        events = backend->subscribe([this](const DeviceChange& c) {
            // Events may come from whichever thread causes the change, so the list is filled under
            // a lock.
            std::lock_guard guard(eventsLock);
            seen.push_back(c);
        });
    }
    // Sends one command through a handle. Without data the buffer is null with length 0. The reply
    // separates the drive's own status from transportError, which says that the command did not
    // reach a drive.
    Reply send(Handle& h, const Bytes& cdb, int direction, Bytes* data = nullptr) {
        Command c{cdb.data(), static_cast<uint32_t>(cdb.size()), direction,
                  data ? data->data() : nullptr, data ? static_cast<uint32_t>(data->size()) : 0, 10};
        return h.execute(c);
    }
    // The handle is a temporary that lives until the command has returned. The letter must be
    // present, since openLetter gives null for any other.
    Reply eject(char letter) {
        return send(*backend->openLetter(letter),
                    cdb12({proto::kOpStartStopUnit, 0, 0, 0, proto::kStartStopEject}), kNoData);
    }
    uint32_t mask(std::initializer_list<char> letters) {
        uint32_t m = 0;
        for (char l : letters) m |= letterBit(l);
        return m;
    }

    // Members are destroyed in reverse order: the subscription ends before the backend goes, and
    // the folder is removed last, when no drive uses its files any more.
    emutest::TempFolder folder;
    std::unique_ptr<EmulatorBackend> backend;
    Subscription events;
    std::mutex eventsLock;
    std::vector<DeviceChange> seen;
};

// Letters start at D and are found in lower case too. Physical drive numbers start at 1, so D is
// 1, E is 2 and F is 3, while 0 belongs to none of these drives.
TEST_F(EmulatorBackendTest, LettersFromDInDriveOrderWithTheirIdentity) {
    start(3);
    EXPECT_EQ(backend->presentLetters(), mask({'D', 'E', 'F'}));
    auto d = backend->identity('d');
    ASSERT_TRUE(d);
    EXPECT_EQ(d->letter, 'D');
    EXPECT_EQ(d->deviceId, "E46100000001");
    EXPECT_EQ(d->serial, "E46100000001");
    EXPECT_EQ(d->lun, 0);
    EXPECT_EQ(d->driveType, kDriveRemovable);
    EXPECT_EQ(d->mediaType, kMediaRemovable);
    EXPECT_EQ(d->busType, kBusUsb);
    EXPECT_EQ(d->peripheralType, kPeripheralDisk);
    EXPECT_EQ(d->vid, 0x4E58);
    EXPECT_EQ(d->pid, 0x3200);
    EXPECT_EQ(d->vendor, "        ");
    EXPECT_EQ(d->product, "USB DISK 2.0    ");
    EXPECT_EQ(d->revision, "VOLK");
    EXPECT_EQ(d->physicalDrive, 1);
    EXPECT_EQ(backend->identity('F')->physicalDrive, 3);
    EXPECT_EQ(backend->physicalIdentity(2)->letter, 'E');
    EXPECT_FALSE(backend->identity('G'));
    EXPECT_FALSE(backend->physicalIdentity(0));
}

// Writes block 7 through physical drive 2 and reads it back through E: both names must lead to the
// same drive. With two drives, F and number 3 are the first ones past the end.
TEST_F(EmulatorBackendTest, HandlesByLetterAndByPhysicalDriveReachTheirDrive) {
    start(2);
    Bytes block(528);
    auto byLetter = backend->openLetter('E');
    ASSERT_TRUE(byLetter);
    ASSERT_EQ(send(*byLetter, emutest::readPageCdb(""), kDataIn, &block).status, 0);
    EXPECT_EQ(std::string(block.begin() + 98, block.begin() + 99), "E");
    auto byNumber = backend->openPhysical(2);
    ASSERT_TRUE(byNumber);
    Bytes data(512, 0x6A);
    ASSERT_EQ(send(*byNumber, emutest::transferCdb(true, 7, 1), kDataOut, &data).status, 0);
    Bytes back(512);
    ASSERT_EQ(send(*byLetter, emutest::transferCdb(false, 7, 1), kDataIn, &back).status, 0);
    EXPECT_EQ(back, data);
    EXPECT_EQ(backend->openLetter('F'), nullptr);
    EXPECT_EQ(backend->openLetter('?'), nullptr);
    EXPECT_EQ(backend->openPhysical(3), nullptr);
}

// The farm counts from 0, so E is drive(1). The events are checked right after each call, which
// relies on their being delivered before eject and replug return.
TEST_F(EmulatorBackendTest, EjectRemovesTheLetterAndReplugBringsItBack) {
    start(3);
    ASSERT_EQ(eject('E').status, 0);
    EXPECT_EQ(backend->presentLetters(), mask({'D', 'F'}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, DeviceChange::kRemoval);
    EXPECT_EQ(seen[0].letters, mask({'E'}));
    backend->farm().drive(1).replug();
    EXPECT_EQ(backend->presentLetters(), mask({'D', 'E', 'F'}));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].kind, DeviceChange::kArrival);
    EXPECT_EQ(seen[1].letters, mask({'E'}));
}

// After the replug the drive has two LUNs. The CD-ROM at LUN 0 keeps D, and the disk at LUN 1
// takes G, the first letter free after E and F, so the other drives are not renamed. Both share
// one device id, and only the CD-ROM has no physical drive number (-1).
TEST_F(EmulatorBackendTest, ReplugIntoCdRomModeGivesTwoLettersOfOneDevice) {
    start(3);
    auto h = backend->openLetter('D');
    Bytes page = emutest::infoPage(0x15, 8192);
    ASSERT_EQ(send(*h, emutest::writePageCdb(proto::kWriteInfoPage), kDataOut, &page).status, 0);
    backend->farm().drive(0).replug();
    EXPECT_EQ(backend->presentLetters(), mask({'D', 'E', 'F', 'G'}));
    auto cd = backend->identity('D'), disk = backend->identity('G');
    EXPECT_EQ(cd->deviceId, disk->deviceId);
    EXPECT_EQ(cd->lun, 0);
    EXPECT_EQ(disk->lun, 1);
    EXPECT_EQ(cd->driveType, kDriveCdRom);
    EXPECT_EQ(cd->peripheralType, kPeripheralCdRom);
    EXPECT_EQ(cd->physicalDrive, -1);
    EXPECT_EQ(disk->driveType, kDriveRemovable);
    // A handle belongs to one plugging of the drive. After a replug it stays dead, although its
    // letter exists again.
    EXPECT_EQ(backend->identity('E')->deviceId, "E46100000002") << "other drives keep their letters";
    EXPECT_EQ(send(*h, Bytes(6, 0), kNoData).transportError, kErrorNoDevice)
        << "a handle of the earlier plug is dead";
}

// The lock belongs to the handle that took it, not to the letter. A second handle gets "busy" when
// it tries to lock, but "not locked" when it tries to unlock, because it holds nothing itself.
TEST_F(EmulatorBackendTest, VolumeLockIsExclusiveAndEndsWithItsHandle) {
    start(1);
    auto a = backend->openLetter('D'), b = backend->openLetter('D');
    EXPECT_EQ(a->lock(), 0);
    EXPECT_EQ(a->dismount(), 0);
    EXPECT_EQ(b->lock(), kErrorBusy);
    EXPECT_EQ(b->unlock(), kErrorNotLocked);
    EXPECT_EQ(send(*b, Bytes(6, 0), kNoData).status, 0) << "commands pass beside the lock";
    EXPECT_EQ(a->unlock(), 0);
    EXPECT_EQ(a->unlock(), kErrorNotLocked);
    EXPECT_EQ(b->lock(), 0);
    // Closing the handle that holds the lock releases it, so a can lock again without an unlock.
    b.reset();
    EXPECT_EQ(a->lock(), 0);
}

// The handle is opened before the eject, which goes through a handle of its own. The older one
// must notice that the drive has gone.
TEST_F(EmulatorBackendTest, VolumeOfAnEjectedLetterCannotBeLocked) {
    start(1);
    auto h = backend->openLetter('D');
    ASSERT_EQ(eject('D').status, 0);
    EXPECT_EQ(h->lock(), kErrorNoDevice);
    EXPECT_EQ(h->dismount(), kErrorNoDevice);
    EXPECT_EQ(send(*h, Bytes(6, 0), kNoData).transportError, kErrorNoDevice);
}

// The fault takes the drive away when a WRITE(10) reaches it. The command then fails in transport
// instead of returning a drive status, and the removal is announced just as for an eject.
TEST_F(EmulatorBackendTest, DrivePulledMidJobVanishesWithAnEvent) {
    start(2);
    emu::Fault pull;
    pull.kind = emu::FaultKind::kPull;
    pull.opcode = proto::kOpWrite10;
    backend->farm().drive(0).addFault(pull);
    Bytes data(512);
    auto r = send(*backend->openLetter('D'), emutest::transferCdb(true, 0, 1), kDataOut, &data);
    EXPECT_EQ(r.transportError, kErrorNoDevice);
    EXPECT_EQ(backend->presentLetters(), mask({'E'}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].letters, mask({'D'}));
}

TEST_F(EmulatorBackendTest, TwoProgramRunsSeeTheSameDrives) {
    start(2);
    Bytes data(1024, 0x4D);
    auto h = backend->openLetter('E');
    ASSERT_EQ(send(*h, emutest::transferCdb(true, 100, 2), kDataOut, &data).status, 0);
    Bytes page = emutest::infoPage(0x07, 100000);
    ASSERT_EQ(send(*h, emutest::writePageCdb(proto::kWriteInfoPage), kDataOut, &page).status, 0);
    // Everything that holds on to the first backend is released before the second one opens the
    // same folder, as when one program ends and the next one starts.
    h.reset();
    events.reset();
    backend.reset();

    EmulatorBackend second(folder.path(), 2);
    // The info page was written without a replug, and opening the folder again has the effect of
    // one: the second drive now has two LUNs and takes E and F, which makes three letters from two
    // drives.
    EXPECT_EQ(second.presentLetters(), mask({'D', 'E', 'F'}));
    EXPECT_EQ(second.identity('F')->lun, 1);
    Bytes back(1024);
    auto reopened = second.openLetter('E');
    ASSERT_EQ(send(*reopened, emutest::vendorTransferCdb(false, 100, 2), kDataIn, &back).status, 0);
    EXPECT_EQ(back, data);
}

// Each thread reads its own copy of the letter table: a backend made where the last one stood
// (the allocator gives the same memory back) must not see the table of the one before.
TEST_F(EmulatorBackendTest, ANewBackendSeesItsOwnLettersNotThoseOfTheOneBefore) {
    // With count drives the last letter is 'C' + count and the first missing one 'D' + count: for
    // 2 drives, E must open and F must not. Each backend is destroyed before the next is made,
    // which is what lets the memory be reused.
    for (int count = 1; count <= 3; ++count) {
        emutest::TempFolder drives;
        auto next = std::make_unique<EmulatorBackend>(drives.path(), count);
        EXPECT_EQ(__builtin_popcount(next->presentLetters()), count);
        EXPECT_EQ(next->openLetter(char('D' + count)), nullptr);
        EXPECT_NE(next->openLetter(char('C' + count)), nullptr);
    }
}

// A plain file cannot serve as the folder, so the factory returns null; a folder that does not
// exist yet is created.
TEST_F(EmulatorBackendTest, FactoryFailsForAnUnusableFolder) {
    std::string file = folder.file("plain-file");
    std::ofstream(file) << "x";
    EXPECT_EQ(makeEmulatorBackend(file, 2), nullptr);
    EXPECT_NE(makeEmulatorBackend(folder.file("new"), 2), nullptr);
}

// Each worker writes, reads back and compares on its own drive and then ejects it, so the letter
// table changes while the other workers and the watcher are using it.
TEST_F(EmulatorBackendTest, SixteenWorkersOnSixteenDrivesWhileTheLettersAreWatched) {
    start(16);
    ASSERT_EQ(backend->presentLetters(), mask({'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N',
                                               'O', 'P', 'Q', 'R', 'S'}));
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        while (!done) {
            uint32_t letters = backend->presentLetters();
            // A letter may vanish between reading the mask and asking for its identity. That is
            // allowed, so the result is ignored; the loop only has to survive it.
            for (char l = 'D'; l <= 'S'; ++l)
                if (letters & letterBit(l)) backend->identity(l);
        }
    });
    // Each worker writes only its own element, so the counts need no lock.
    std::vector<int> failures(16, 0);
    std::vector<std::thread> workers;
    for (int i = 0; i < 16; ++i) {
        workers.emplace_back([&, i] {
            char letter = static_cast<char>('D' + i);
            // The fill byte differs per drive, from 1 to 16, so data that landed on the wrong
            // drive shows up in the comparison. A chunk is 128 blocks of 512 bytes, or 65536
            // bytes; 32 chunks make 2 MiB per drive.
            Bytes data(65536, static_cast<uint8_t>(i + 1)), back(65536);
            for (uint32_t chunk = 0; chunk < 32; ++chunk) {
                // A new handle for every transfer makes the worker look up its letter again and
                // again while other letters disappear.
                auto w = backend->openLetter(letter);
                if (send(*w, emutest::transferCdb(true, chunk * 128, 128), kDataOut, &data).status) ++failures[i];
                auto r = backend->openLetter(letter);
                if (send(*r, emutest::transferCdb(false, chunk * 128, 128), kDataIn, &back).status) ++failures[i];
                if (back != data) ++failures[i];
            }
            eject(letter);
        });
    }
    for (auto& w : workers) w.join();
    // Set only after all workers have ended, so the watcher runs through every eject; it has to be
    // joined before the backend goes.
    done = true;
    watcher.join();
    EXPECT_EQ(failures, std::vector<int>(16, 0));
    EXPECT_EQ(backend->presentLetters(), 0u);
}

}  // namespace
}  // namespace emu
