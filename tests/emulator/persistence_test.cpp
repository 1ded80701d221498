/*
 * Checks what a drive keeps in its folder and what happens when that folder is opened again. Each
 * drive has a sparse image for its sectors and a text file for its state, and an erase adds a file
 * of marks beside the image. Most tests change a drive or image, destroy the object, and then open
 * the same path or inspect the files directly. Damaged files must make the opening fail instead of
 * being replaced. The farm tests add folder ownership and drives working in parallel.
 */
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "emulator/farm.h"
#include "emulator/flash_image.h"
#include "tests/emulator/drive_fixture.h"

namespace emutest {
namespace {

using Persistence = DriveTest;

// Data, INFO page, password and write protection are changed through one drive object, which is
// then destroyed. The object opened next knows only what the folder holds. The INFO page must be
// written before the restart, because opening the drive applies it like a plug.
TEST_F(Persistence, DataPagesPasswordAndSwitchOutliveTheProgram) {
    ASSERT_EQ(out(transferCdb(true, 4096, 2), Bytes(1024, 0x3C)).status, 0);
    ASSERT_EQ(out(writePageCdb(proto::kWriteInfoPage), infoPage(0x15, 8192)).status, 0);
    Bytes cdb = cdb12({proto::kOpSetPassword, 0, proto::kPasswordOperationChange});
    put16(cdb, 3, proto::kPasswordConfirm);
    Bytes record(512, 0);
    // Byte 16 begins the next password; the zeros in front of it say that there is no current one.
    record[16] = 'k';
    ASSERT_EQ(out(cdb, record).status, 0);
    drive->setWriteProtect(true);
    drive.reset();

    drive = emu::Drive::open(folder.path(), 0);
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->presentLuns().size(), 2u) << "starting up is a plug: the split follows INFO";
    Bytes data(1024);
    // The vendor read uses flash addresses, so it finds sector 4096 whatever LUN split the restart
    // has put in place. The data was written when LUN 0 still began at flash sector 0 and covered
    // the whole flash.
    ASSERT_EQ(in(vendorTransferCdb(false, 4096, 2), data).status, 0);
    EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0x3C; }));
    // The password itself survives, but its open state does not: after the restart the private
    // area has to be opened again.
    EXPECT_EQ(drive->state().passwordState, proto::kPasswordClosed);
    EXPECT_TRUE(drive->state().writeProtect);
}

// Saves write the one state file in place: no temporary file, the same inode, and a state whose
// text got shorter leaves nothing of the longer one behind.
TEST_F(Persistence, StateIsSavedInPlaceAndAShorterOneLeavesNoTail) {
    const std::string path = folder.file("drive-00.state");
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    // The order matters: the longer text has to be saved first for the shorter one to have a tail
    // to leave.
    for (const char* password : {"a much longer password", "short"})
        drive->adjust([&](emu::DriveState& s) { s.password = password; });
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // Writing a second file and renaming it over the first would give the path a new inode number.
    EXPECT_EQ(after.st_ino, before.st_ino);
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    drive.reset();
    drive = emu::Drive::open(folder.path(), 0);
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->state().password, "short");
}

// Every byte string of the state file (pages, password, security block, ISP block) comes back
// byte for byte, all 256 byte values included.
TEST_F(Persistence, ByteStringsOfEveryBlockComeBackAsTheyWere) {
    emu::DriveState before;
    drive->adjust([&](emu::DriveState& s) {
        for (int i = 0; i < 256; ++i) s.pages["INFO"][i] = static_cast<uint8_t>(i);
        // The blank would split the field if the password were stored as it is, and 0xFF is not
        // ASCII, so both depend on the byte string encoding.
        s.password = "a b\xff";
        s.security.slots[3].value = 77;
        for (size_t i = 0; i < 16; ++i) s.security.slots[3].password[i] = static_cast<uint8_t>(0xF0 + i);
        s.security.slots[3].key[15] = 0xAB;
        s.security.sectorKeys[9] = emu::SectorKey{{0x00, 0x7F, 0x80, 0xFF, 1, 2, 3}, true};
        s.isp.idBlockFlags = {0xC3, 0x3C};
        // Copied last, so that it holds all the edits above and can be compared with what is read
        // back.
        before = s;
    });
    drive.reset();
    drive = emu::Drive::open(folder.path(), 0);
    ASSERT_TRUE(drive);
    const emu::DriveState after = drive->state();
    // at() throws when the entry is missing, so a page or key lost on the way fails the test.
    EXPECT_EQ(after.pages.at("INFO"), before.pages.at("INFO"));
    EXPECT_EQ(after.password, before.password);
    EXPECT_EQ(after.security.slots[3].value, 77u);
    EXPECT_EQ(after.security.slots[3].password, before.security.slots[3].password);
    EXPECT_EQ(after.security.slots[3].key, before.security.slots[3].key);
    EXPECT_EQ(after.security.sectorKeys.at(9).key, before.security.sectorKeys.at(9).key);
    EXPECT_TRUE(after.security.sectorKeys.at(9).armed);
    EXPECT_EQ(after.isp.idBlockFlags, before.isp.idBlockFlags);
}

// A byte string with a digit that is not hexadecimal, or of the wrong length, makes the state
// unreadable whatever block it belongs to.
TEST(StateText, MalformedByteStringsAreRefused) {
    const std::string zeros32(32, '0');
    const std::string zeros14(14, '0');
    // Each line has one thing wrong with it. The slot password has 32 characters, the right number
    // for its 16 bytes, and only the last is not a digit. The sector key gets 16 digits where its
    // 7 bytes take 14.
    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        {"flash id with a blank", "flashid 00 0000000000000000"},
        {"flash id too short", "flashid 0000"},
        {"password not hex", "password 6g"},
        {"slot password not hex", "secslot 1 0 0 " + std::string(31, '0') + "g " + zeros32},
        {"sector key too long", "secsectorkey 4 1 " + zeros14 + "00"},
        {"ISP flags not hex", "isp.idblockflags 0x00"},
    };
    // Each line is parsed as a state of its own, so one refusal cannot hide that another line was
    // accepted. The check after the loop passes a short state with a sound flash id and password,
    // which shows that a text of so few lines is not refused for being incomplete.
    for (const auto& c : cases) EXPECT_FALSE(emu::deserialize(c.line + "\n")) << c.name;
    EXPECT_TRUE(emu::deserialize("flashid ECd351955800000000\npassword 61ff\n")) << "either case";
}

TEST(FarmTest, FreshFolderGetsFactoryNewDrivesWithTheirOwnSerials) {
    TempFolder folder;
    emu::Farm farm(folder.file("drives"), 3);
    ASSERT_EQ(farm.count(), 3);
    // Serials count from 1 while drives and their file names count from 0, so drive 2 ends in 3
    // and owns drive-02.img.
    EXPECT_EQ(farm.drive(0).identity(0)->serial, "E46100000001");
    EXPECT_EQ(farm.drive(2).identity(0)->serial, "E46100000003");
    EXPECT_TRUE(std::filesystem::exists(folder.file("drives/drive-02.img")));
}

TEST(FarmTest, ImageIsSparse) {
    TempFolder folder;
    emu::Farm farm(folder.path(), 1);
    struct stat st {};
    ASSERT_EQ(stat((folder.file("drive-00.img")).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, int64_t(8192) * 256 * 512);
    // st_size is the full 1 GiB, 8192 * 256 * 512 bytes. st_blocks counts the 512-byte units
    // really allocated, which have to stay below 1 MiB.
    EXPECT_LT(st.st_blocks * 512, 1 << 20);
}

bool AllZero(const Bytes& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// Reads the image file directly, past FlashImage and its marks, to show what the file itself
// holds.
Bytes RawBytes(const std::string& path, uint64_t sector, size_t length) {
    Bytes bytes(length);
    std::ifstream in(path, std::ios::binary);
    in.seekg(std::streamoff(sector * 512));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(length));
    return bytes;
}

// What a drive reads after an erase, then a write of three sectors inside a unit the erase
// marked, as 0 (zeros) or 1 (the data) per sector from sector 20000 on.
void ExpectErasedThenWritten(const emu::FlashImage& image, const Bytes& data) {
    // Sixteen sectors are two units of eight, 20000 to 20007 and 20008 to 20015. The write covered
    // only 20001 to 20003, so the rest of the first unit must read as zeros although the unit is
    // in use again. The 0x11 filling makes sure those zeros come from the read.
    Bytes back(16 * 512, 0x11);
    ASSERT_EQ(image.read(20000, back.data(), uint32_t(back.size())), 0);
    for (size_t s = 0; s < 16; ++s) {
        const Bytes sector(back.begin() + long(s * 512), back.begin() + long(s * 512 + 512));
        EXPECT_EQ(sector == Bytes(512, data[0]), s >= 1 && s <= 3) << "sector " << 20000 + s;
        if (s < 1 || s > 3) {
            EXPECT_TRUE(AllZero(sector)) << "sector " << 20000 + s;
        }
    }
    // Sector 0 and the last 512 sectors were written before the erase, while 40000 never was. Each
    // read is 256 KiB, or 512 sectors, so the last one ends exactly at the end of the image.
    for (uint64_t sector : {uint64_t(0), uint64_t(40000), uint64_t(65536 - 512)}) {
        Bytes rest(256 * 1024, 0x11);
        ASSERT_EQ(image.read(sector, rest.data(), uint32_t(rest.size())), 0);
        EXPECT_TRUE(AllZero(rest)) << sector;
    }
}

// An erase marks what was written, and the drive reads it as zeros at once. When the image
// closes, what no write has covered since goes back to the file system, and the file reads as the
// drive did. A program that dies leaves the marks, and the next one reads the flash erased too.
TEST(FlashImageTest, EraseReadsAsZerosAndGivesUpWhatIsNotWrittenAgain) {
    TempFolder folder;
    const std::string path = folder.file("flash.img");
    const uint64_t sectors = 65536;  // 32 MiB
    const Bytes data(256 * 1024, 0xA5);
    struct stat written {};
    {
        emu::FlashImage image;
        ASSERT_TRUE(image.open(path, sectors));
        // Three separate runs of 512 sectors: at the start, in the middle and up to the very end,
        // 65024 to 65535.
        for (uint64_t sector : {uint64_t(0), uint64_t(20000), sectors - 512})
            ASSERT_EQ(image.write(sector, data.data(), uint32_t(data.size())), 0);
        // Taken before the erase, as the measure of the space the three runs occupy.
        ASSERT_EQ(stat(path.c_str(), &written), 0);

        ASSERT_EQ(image.erase(), 0);
        ASSERT_EQ(image.write(20001, data.data(), 3 * 512), 0);
        ExpectErasedThenWritten(image, data);

        // Copying image and marks while the image is still open gives the files a program would
        // leave if it ended without closing. The copy is opened as an image of its own and must
        // read the same as the live one.
        std::filesystem::create_directory(folder.file("left"));
        for (const char* name : {"flash.img", "flash.erased"})
            std::filesystem::copy_file(folder.file(name), folder.file(std::string("left/") + name));
        emu::FlashImage afterDeath;
        ASSERT_TRUE(afterDeath.open(folder.file("left/flash.img"), sectors));
        ExpectErasedThenWritten(afterDeath, data);
    }
    // Both images were closed at the end of the block above. Closing has applied the marks to the
    // file and removed the marks file, for the image that was erased as well as for the copy that
    // only found the marks.
    for (const std::string& image : {path, folder.file("left/flash.img")}) {
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(image).replace_extension(".erased"))) << image;
        Bytes raw = RawBytes(image, 20000, 16 * 512);
        // Blanks the three sectors written after the erase, bytes 512 to 2047 of this range, so
        // that one check covers all the others.
        std::fill(raw.begin() + 512, raw.begin() + 4 * 512, 0);
        EXPECT_TRUE(AllZero(raw)) << image;
        EXPECT_TRUE(AllZero(RawBytes(image, 0, 256 * 1024))) << image;
        EXPECT_TRUE(AllZero(RawBytes(image, sectors - 512, 256 * 1024))) << image;
    }
    struct stat erased {};
    ASSERT_EQ(stat(path.c_str(), &erased), 0);
    // Space is given back by making holes, not by shortening the file: its length stays 32 MiB.
    EXPECT_EQ(erased.st_size, int64_t(sectors * 512));
    EXPECT_GE(written.st_blocks * 512, 3 * 256 * 1024);
    // One unit is 4 KiB. The limit of 64 KiB leaves room for file systems that allocate in larger
    // pieces, and is still far below the 768 KiB written before.
    EXPECT_LE(erased.st_blocks * 512, 64 * 1024) << "only the unit written again keeps its space";
}

// A marks file that cannot be the image's own makes the drive fail to start, as a damaged
// state file does, rather than reading flash as erased or not on a guess.
TEST(FlashImageTest, MarksMadeForAnotherSizeOrDamagedAreRefused) {
    const uint64_t sectors = 65536;  // 8192 marks
    std::string damaged(8192, '\0');
    damaged[100] = '\2';
    // One mark covers 8 sectors, so 65536 sectors need 8192 bytes. The first file has only 2
    // bytes; the second has the right length but holds a 2 at byte 100. The stream is closed in
    // its own block so that the marks are on disk before the image is opened.
    for (const std::string& marks : {std::string("\1\1"), damaged}) {
        TempFolder folder;
        { std::ofstream(folder.file("flash.erased"), std::ios::binary) << marks; }
        emu::FlashImage image;
        EXPECT_FALSE(image.open(folder.file("flash.img"), sectors)) << marks.size();
    }
}

TEST(FarmTest, DamagedStateFileIsNotReplacedByAFactoryNewDrive) {
    TempFolder folder;
    { emu::Farm farm(folder.path(), 1); }
    // The farm above has made the files and is gone again. The temporary stream closes at the end
    // of this statement, so the damaged text is complete before the drive opens.
    std::ofstream(folder.file("drive-00.state")) << "infoblock zz\n";
    EXPECT_EQ(emu::Drive::open(folder.path(), 0), nullptr);
    EXPECT_EQ(emu::Farm(folder.path(), 1).count(), 0);
}

TEST(FarmTest, OneFarmAtATimeUsesAFolder) {
    TempFolder folder;
    auto first = std::make_unique<emu::Farm>(folder.path(), 2);
    ASSERT_EQ(first->count(), 2);
    // A second farm does not wait for the folder or throw; it just has no drives. Destroying the
    // first one releases the folder, and the same call then finds both drives.
    EXPECT_EQ(emu::Farm(folder.path(), 2).count(), 0);
    first.reset();
    EXPECT_EQ(emu::Farm(folder.path(), 2).count(), 2);
}

TEST(FarmTest, SixteenDrivesWorkAtOnce) {
    TempFolder folder;
    emu::Farm farm(folder.path(), 16);
    ASSERT_EQ(farm.count(), 16);
    // Each thread counts in its own element, so no lock is needed, and the vector is read only
    // after all threads are joined.
    std::vector<int> failures(16, 0);
    std::vector<std::thread> workers;
    for (int d = 0; d < 16; ++d) {
        // d is captured by value because the loop goes on changing it while the threads run.
        workers.emplace_back([&, d] {
            emu::Drive& drive = farm.drive(d);
            Bytes data(65536), back(65536);
            for (uint32_t chunk = 0; chunk < 64; ++chunk) {
                // For the same chunk, the 16 drives write 16 different bytes, as d * 16 runs from
                // 0 to 240. Data that reached the wrong drive would therefore show in the
                // comparison. Larger sums wrap: drive 15, chunk 63 gives 303, stored as 47.
                std::fill(data.begin(), data.end(), static_cast<uint8_t>(d * 16 + chunk));
                // A chunk is 128 sectors or 64 KiB, so 64 of them cover the first 4 MiB of each
                // drive.
                Bytes w = transferCdb(true, chunk * 128, 128), r = transferCdb(false, chunk * 128, 128);
                plat::storage::Command write{w.data(), 12, plat::storage::kDataOut, data.data(), 65536, 10};
                plat::storage::Command read{r.data(), 12, plat::storage::kDataIn, back.data(), 65536, 10};
                if (drive.execute(0, drive.plugId(), write).status != 0) ++failures[d];
                if (drive.execute(0, drive.plugId(), read).status != 0 || back != data) ++failures[d];
            }
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(failures, std::vector<int>(16, 0));
}

}  // namespace
}  // namespace emutest
