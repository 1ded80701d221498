// One factory-new emulated drive of the domain family in slot 0, a working folder of the test's
// own (the parameter file, content and serial-number file), the virtual clock, and a COnStart
// prepared for the production steps as its first step leaves it: the record in force read, the
// slot's layout computed into its configuration record and the pages it found kept.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "device/controller_codes.h"
#include "device/info_pages.h"
#include "device/protocol.h"
#include "device/sector_io.h"
#include "device/timing_library.h"
#include "emulator/backend/emulator_backend.h"
#include "engine/domain/default_info_page.h"
#include "engine/domain/domain_translation.h"
#include "engine/domain/on_start.h"
#include "platform/ini/ini.h"
#include "platform/sys/clock.h"
#include "platform/volume/volume.h"
#include "records/globals.h"
#include "records/run_start_time.h"
#include "tests/engine/domain/information_settings.h"
#include "tests/engine/serial_number/serial_fixture.h"
#include "tests/support/emulated_slot.h"
#include "tests/support/drives_in_working_folder.h"

namespace domaintest {

namespace fs = std::filesystem;
using S = TCustomerInfoStrings;

// One domain of a layout: kind (1 hidden, 2 removable, 3 CD-ROM), id and requested sectors.
struct LayoutDomain {
    uint8_t kind;
    uint8_t id;
    uint32_t sectors;
};

inline TDomainLayout layoutOf(uint8_t mode, const std::vector<LayoutDomain>& domains) {
    TDomainLayout layout;
    layout.Mode = mode;
    layout.DomainCount = static_cast<uint8_t>(domains.size());
    for (size_t i = 0; i < domains.size(); ++i) {
        layout.DomainKinds[i] = domains[i].kind;
        layout.DomainIds[i] = domains[i].id;
        layout.DomainSectors[i] = domains[i].sectors;
    }
    return layout;
}

inline constexpr uint32_t kHiddenRequest = 64;

// Device sectors from a volume's first sector, read through the vendor transfers: the view of
// a volume that lies inside a domain.
class VolumeSectors : public plat::volume::SectorSource {
public:
    VolumeSectors(uint8_t letter, uint32_t start) : letter_(letter), start_(start) {}
    bool read(uint64_t sector, uint32_t count, uint8_t* buffer) override {
        for (uint32_t done = 0; done < count;) {
            const uint32_t n = std::min(count - done, proto::kMaxTransferSectors);
            if (NT_ReadWrite(letter_, static_cast<uint32_t>(start_ + sector + done), n, buffer + 512 * done, 1, 1, 0))
                return false;
            done += n;
        }
        return true;
    }

private:
    uint8_t letter_;
    uint32_t start_;
};

class DomainSequence : public txktest::DrivesInWorkingFolder {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(LoadTimingLibrary(), 0); }

    DomainSequence() { kind_ = emu::DriveKind::kDomain; }
    void SetUp() override {
        DrivesInWorkingFolder::SetUp();
        fillSlot();

        ParameterData.Reset();
        ParameterData.ParameterFilePath = ".\\p.ini";
        writeParameters("[Configuration]\n");
        domaintest::useInformationSettings(dir_);
        // Layout modes 21 and 25 also name the product.
        ParameterData.CustomerInfo[S::Product] = "DOMAIN DISK";
        clock_.setUtc(serialtest::kSaturday7March2026);
        // Each test is a Start of its own: what an earlier one's preformat left does not count.
        RunStartTime.store(RunStartTime.load() + 1);
        adapters_.tables = serialtest::oneEthernetAdapter();

        // The pages the run finds: an "INFO" page of an earlier build beside the default record.
        drive().adjust([](emu::DriveState& s) {
            emu::Page page{};
            std::memcpy(page.data(), DefaultDomainInfoPage.data(), DefaultDomainInfoPage.size());
            page[proto::info::kMode] = 0x42;
            s.pages[proto::kPageInfo] = page;
        });
    }
    void TearDown() override {
        sequencer_.reset();
        ReportFiles.SerialNumberFile.clear();
        ParameterData.Reset();
        DrivesInWorkingFolder::TearDown();
    }

    void fillSlot() {
        SlotTable.Reset();
        TSlotData& rec = SlotTable.Slots[0];
        const uint32_t mask = plat::storage::backend().presentLetters();
        for (char c = 'A'; c <= 'Z'; ++c)
            if (mask & plat::storage::letterBit(c)) rec.DriveLetters[rec.LetterCount++] = static_cast<uint8_t>(c);
    }
    void writeParameters(const std::string& text) { std::ofstream(dir_ / "p.ini") << text; }

    // The sequencer for this layout, with what its first step reads and computes.
    COnStart& prepare(const TDomainLayout& layout) {
        ParameterData.DomainLayout = layout;
        sequencer_ = std::make_unique<COnStart>(0, 0);
        COnStart& s = *sequencer_;
        s.Layout = layout;
        s.DriveLetter = letter();
        s.HiddenArea.SeedRandom(7);
        uint8_t page[kInfoPageLength];
        EXPECT_EQ(NT_ReadInfoBlock(letter(), proto::kPageIf2r, page), 0);
        TMatTable inForce;
        std::memcpy(&inForce, page, sizeof inForce);
        SwapConfigRecord(reinterpret_cast<uint8_t*>(&inForce));
        s.DeviceCapacity = inForce.TotalSectors;
        s.UnitSectors = inForce.UnitSectors;
        s.ConfigSignature = inForce.Signature;
        s.OuterSectors = inForce.OuterSectors;
        const TDomainDevice device{s.DeviceCapacity, s.UnitSectors, s.ConfigSignature, 0};
        EXPECT_EQ(DevTranslateU3Cfg2MatTable(device, layout, &s.ConfigTable, ParameterData.SecurityFlags,
                                             ParameterData.NumberRetries),
                  0);
        found_ = pagePair();
        std::memcpy(slot().InfoBufferCopy, found_.data(), found_.size());
        slot().ChipSizeMB = static_cast<uint32_t>(uint64_t{s.DeviceCapacity} * 512 >> 20);
        slot().IcId = ControllerCodeK461;
        return s;
    }

    // "INFO" and "IF2F" as the drive reports them now.
    std::vector<uint8_t> pagePair() {
        std::vector<uint8_t> both;
        for (const char* name : {proto::kPageInfo, proto::kPageIf2f}) {
            uint8_t page[kInfoPageLength];
            EXPECT_EQ(NT_ReadInfoBlock(letter(), name, page), 0);
            both.insert(both.end(), page, page + proto::kPageWriteLength);
        }
        return both;
    }
    // The sequencer's record as the information write sends it (device byte order).
    std::vector<uint8_t> recordWritten() {
        TMatTable record = sequencer_->ConfigTable;
        record.HiddenIndex = kNoDomainIndex;
        SwapConfigRecord(reinterpret_cast<uint8_t*>(&record));
        const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
        return {bytes, bytes + sizeof record};
    }
    std::unique_ptr<plat::volume::FatView> volumeAt(uint32_t start) {
        return plat::volume::FatView::open(std::make_shared<VolumeSectors>(letter(), start));
    }
    // Area bytes of the vendor writes that reached sectors [start, start + count) after the key
    // block (the hidden read/write test before it runs over the whole device).
    std::vector<uint8_t> areaBytesOfWrites(uint32_t start, uint32_t count) {
        std::vector<uint8_t> areas;
        bool keyBlockWritten = false;
        for (const auto& e : drive().log()) {
            if (e.cdb[0] != proto::kOpVendor || e.cdb[1] != proto::kSubVendorWrite || e.status != 0) continue;
            const uint32_t lba = uint32_t(e.cdb[2]) << 24 | e.cdb[3] << 16 | e.cdb[4] << 8 | e.cdb[5];
            const uint32_t sectors = e.cdb[7] << 8 | e.cdb[8];
            keyBlockWritten |= lba == 0 && sectors == kHiddenKeyBlockSectors;
            if (keyBlockWritten && lba >= start && lba < start + count) areas.push_back(e.cdb[proto::kAreaByteOffset]);
        }
        return areas;
    }

    void strike(const emu::Fault& fault) { drive().addFault(fault); }
    TSlotData& slot() { return SlotTable.Slots[0]; }
    uint8_t letter() { return slot().DriveLetters[0]; }
    COnStart& sequencer() { return *sequencer_; }

    serialtest::FakeAdapters adapters_;
    plat::ScopedNetworkAdapterTable useAdapters_{adapters_};
    std::unique_ptr<COnStart> sequencer_;
    std::vector<uint8_t> found_;
    plat::RecursiveLock serialLock_;
    plat::RecursiveLock keyLock_;
};

}  // namespace domaintest
