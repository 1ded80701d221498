// The window's firmware burn over sixteen emulated drives: into the boot ROM one slot at a time,
// the burn of all slots at once, the switch to the new firmware; and the two waits of a burn.
#include <algorithm>
#include <cstring>

#include "device/isp_images.h"
#include "tests/app/window/window_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Burns generated images into emulated drives through the window's methods and then inspects the
// state of each drive. The fixture writes a burner and a firmware file, loads them into the
// program's buffers and fills the slot table by hand, because no device search runs here. A burn
// takes three calls in order: JumpBootROM, ISP and SwitchISPMode. The remaining tests time the
// device poll and the time-out wait on the fixture's clock. The image bytes depend on position and
// seed, so a shifted, swapped or repeated block would not compare equal.
Bytes image(uint32_t size, uint8_t seed) {
    Bytes bytes(size);
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13 + i / 512);
    bytes[0] = 'B';
    bytes[1] = 't';
    return bytes;
}

class FirmwareBurn : public WindowTest {
protected:
    // The order matters: both files must be on disk and their names in ParameterData before
    // LoadBinaryCode2Buf reads them, and a result other than 0 stops the test.
    void SetUp() override {
        WindowTest::SetUp();
        copyFixture("mp.ini", "mp.ini");
        ParameterData.ParameterFilePath = "mp.ini";
        ParameterData.SequencerType = 1;
        burner_ = image(0x2400, 1);
        firmware_ = image(0x20000, 2);
        write("burner.bin", burner_);
        write("firmware.bin", firmware_);
        ParameterData.BurnerFile = "burner.bin";
        ParameterData.FirmwareName = "firmware.bin";
        ASSERT_EQ(LoadBinaryCode2Buf(3), 0);
    }
    void write(const std::string& name, const Bytes& bytes) {
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The slot table as a device search leaves it: drive i in slot i with its one letter.
    void fillSlots(int count) {
        // The reset comes first so that no result or letter of an earlier search is left in the
        // slots beyond count.
        SlotTable.Reset();
        for (int i = 0; i < count; ++i) {
            TSlotData& rec = SlotTable.Slots[i];
            rec.SlotIndex = static_cast<uint8_t>(i);
            rec.LetterCount = 1;
            // The letters run on from D, so sixteen drives take D to S.
            rec.DriveLetters[0] = static_cast<uint8_t>('D' + i);
        }
        SlotTable.Count = static_cast<uint8_t>(count);
    }
    // The part of the firmware file expected in a bank: all but its first 512 bytes. For the
    // 0x20000 byte image that is 131072 - 512 = 130560 bytes.
    Bytes code() const { return Bytes(firmware_.begin() + 512, firmware_.end()); }

    Bytes burner_, firmware_;
};

TEST_F(FirmwareBurn, SixteenDrivesAreBurnedAtOnceAndEachEndsWithBothBanksAndItsIdBlock) {
    constexpr int kDrives = 16;
    attach(kDrives);
    fillSlots(kDrives);
    CTXK461MPDlg w;
    run(w, [&] {
        EXPECT_EQ(w.JumpBootROM(), 0);
        EXPECT_EQ(w.ISP(), 0);
        EXPECT_EQ(w.SwitchISPMode(), 0);
    });
    EXPECT_EQ(debugCount("(16)CTXK461MPDlg::JumpBootROM->End"), 1);
    EXPECT_EQ(debugCount("(16)CTXK461MPDlg::SwitchISPMode->End"), 1);
    // No job may still be running once the three calls have returned; the drive states below are
    // read on that basis.
    EXPECT_EQ(w.RunningSlots(), 0u);
    for (int i = 0; i < kDrives; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(SlotTable.Slots[i].IspResult, 0);
        // A snapshot of the drive, taken once so that the banks, the ID blocks and the mode belong
        // together.
        const emu::DriveState s = drive(i).state();
        for (const emu::IspBank& bank : s.isp.banks) EXPECT_TRUE(bank.code == code());
        ASSERT_EQ(s.isp.idBlocks.size(), 2u);
        for (const emu::IdBlockCopy& copy : s.isp.idBlocks) {
            EXPECT_EQ(std::memcmp(copy.data(), "TxNanFId", 8), 0);
            EXPECT_EQ(copy[9], 0xD3) << "its own flash ID";
            EXPECT_EQ(copy[496], 2);
        }
        EXPECT_EQ(s.isp.mode, emu::IspMode::kFirmware);
    }
    for (const char* label : {"ISP 0", "ISP 1", "ISP 2"}) {
        int shown = 0;
        // The comparison adds 1 for each line that carries the label, whichever slot it belongs
        // to.
        for (const std::string& line : traced("slot ")) shown += line.find(label) != std::string::npos;
        // At least one line per drive; a slot may show the same label more than once, so the count
        // is not exact.
        EXPECT_GE(shown, kDrives) << label;
    }
    EXPECT_EQ(debugCount("CTXK461MPDlg::ISP"), 1);
}

TEST_F(FirmwareBurn, AFailedBurnShowsRedAndItsDriveIsNotSwitched) {
    attach(2);
    fillSlots(2);
    // Only drive 1 refuses this command, which leaves drive 0 as the control that must still be
    // burned.
    emu::Fault refuse;
    refuse.opcode = 0x06;
    refuse.subcode = 0xB4;
    refuse.times = 0;
    drive(1).addFault(refuse);
    CTXK461MPDlg w;
    run(w, [&] {
        // The return values are not checked here, because the failure is read from the slot
        // results and the debug lines.
        w.JumpBootROM();
        w.ISP();
        w.SwitchISPMode();
    });
    EXPECT_EQ(SlotTable.Slots[0].IspResult, 0);
    // The same code 16 appears in the debug line of the burn below; the failed switch logs its own
    // code 1 and leaves this result as it is.
    EXPECT_EQ(SlotTable.Slots[1].IspResult, 16);
    EXPECT_EQ(debugCount("(E:16) SpecificWorkItem::DoWork:ISP fail"), 1);
    EXPECT_EQ(debugCount("(E:1) SpecificWorkItem::DoWork:ISPSwitchMode fail"), 1);
    EXPECT_TRUE(drive(0).state().isp.banks[0].code == code());
    // An empty bank shows that the refused burn stored no code on the drive.
    EXPECT_TRUE(drive(1).state().isp.banks[0].code.empty());
}

// The disk enumeration lists one USB disk per attached emulated drive.
TEST_F(FirmwareBurn, FindDeviceLoopCountsTheUsbDisksOfTheDiskEnumeration) {
    struct Case {
        int drives, looks;
        uint8_t expected, found;
        int lookLines;
    };
    // The second case reads: one drive, up to three looks, two wanted. One is found, and three
    // look lines are logged because the wanted number never comes.
    const Case cases[] = {
        {2, 3, 2, 2, 1},  // enough at the first look: no poll timer
        {1, 3, 2, 1, 3},
        {0, 2, 1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drives);
        attach(c.drives);
        {
            // Lines from the last case would be counted again, so the list is emptied under the
            // lock that guards it.
            std::lock_guard<std::mutex> hold(debugLock_);
            debug_.clear();
        }
        uint32_t waited = 0;
        {
            CTXK461MPDlg w;
            run(w, [&] {
                const uint32_t before = clock_.tickMs();
                EXPECT_EQ(w.FindDeviceLoop(c.looks, c.expected), c.found);
                waited = clock_.tickMs() - before;
            });
        }
        int lines = 0, disks = 0;
        {
            std::lock_guard<std::mutex> hold(debugLock_);
            for (const std::string& d : debug_) {
                lines += d.rfind("CTXK461MPDlg::FindDeviceLoop(", 0) == 0;
                disks += d.rfind("USBSTOR\\Disk&", 0) == 0;
            }
        }
        EXPECT_EQ(lines, c.lookLines);
        // Each look lists every disk anew: one drive over three looks gives three disk lines, and
        // two drives at one look give two.
        EXPECT_EQ(disks, c.drives * c.lookLines);
        // A second after every look that saw too few; none after the look that saw enough.
        const uint32_t pollMs = 1000u * static_cast<uint32_t>(c.lookLines - (c.found == c.expected ? 1 : 0));
        // For the three cases pollMs is 0, 3000 and 2000. The last look also waits when it found
        // too few.
        EXPECT_GE(waited, pollMs);
        EXPECT_LT(waited, pollMs + 100);
        // The backend goes before the folder of its drives is deleted, and the next case attaches
        // its own.
        plat::storage::installBackend(nullptr);
        std::filesystem::remove_all(dir_ / "drives");
    }
}

TEST_F(FirmwareBurn, TheTimeOutWaitEndsWhenItsTimerFires) {
    CTXK461MPDlg w;
    uint32_t waited = 0;
    run(w, [&] {
        const uint32_t before = clock_.tickMs();
        w.ISP_WaitTimeOut2(3500, 1000);
        waited = clock_.tickMs() - before;
    });
    // Four messages fit into the 3500 ms at a spacing of 1000 ms.
    EXPECT_EQ(debugCount("...wait for devices...."), 4);
    EXPECT_EQ(debugCount("-- CTXK461MPDlg::ISP_WaitTimeOut2 END --"), 1);
    EXPECT_GE(waited, 3500u);
    EXPECT_LT(waited, 3600u);
    // The flag stays set after the wait, which tells that the timer ended it.
    EXPECT_EQ(RunState.TimeoutTimerFired, 1);
}

}  // namespace
