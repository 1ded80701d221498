// One emulated drive of the domain family, attached as letter D and physical drive 1, whose
// record in force grants security sectors; the virtual clock runs the sequences' pauses at once.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "device/byte_order.h"
#include "device/protocol.h"
#include "emulator/backend/emulator_backend.h"
#include "platform/sys/clock.h"
#include "tests/support/temp_folder.h"

namespace domaintest {

namespace fs = std::filesystem;

inline constexpr uint8_t kLetter = 'D';
inline constexpr int kDriveNumber = 1;
inline constexpr uint16_t kHiddenSectors = 64;
inline constexpr uint32_t kDomainOneSize = 204800;
inline constexpr uint32_t kRetries = 7;

class DomainDrive : public ::testing::Test {
public:
    void SetUp() override {
        auto backend = std::make_unique<emu::EmulatorBackend>((dir_ / "drives").string(), 1, emu::DriveKind::kDomain);
        emulator_ = backend.get();
        plat::storage::installBackend(std::move(backend));
        setRecord(kHiddenSectors, kDomainOneSize, kRetries);
    }
    void TearDown() override { plat::storage::installBackend(nullptr); }

    emu::Drive& drive() { return emulator_->farm().drive(0); }
    // The record in force: hidden request sectors, the size of domain 1 and the retry count.
    void setRecord(uint16_t hidden, uint32_t domainOne, uint32_t retries) {
        drive().adjust([&](emu::DriveState& s) {
            uint8_t* record = s.pages[proto::kPageIf2r].data();
            putBig16(record + proto::record::kHiddenRequestSectors, hidden);
            putBig32(record + proto::record::kDomainSizes + 4, domainOne);
            putBig32(record + proto::record::kNumberRetries, retries);
        });
    }
    // A check condition on the next FF command of the sub-operation.
    void failNext(uint8_t sub) {
        emu::Fault f;
        f.opcode = proto::kOpSecurity;
        f.subcode = sub;
        drive().addFault(f);
    }
    // Flips bits of one byte of the next data-in reply of the FF sub-operation.
    void flipNext(uint8_t sub, uint32_t offset, uint8_t mask) {
        emu::Fault f;
        f.kind = emu::FaultKind::kFlipBits;
        f.opcode = proto::kOpSecurity;
        f.subcode = sub;
        f.flipOffset = offset;
        f.flipMask = mask;
        drive().addFault(f);
    }
    std::vector<emu::LogEntry> sent() { return drive().log(); }
    // Security-area commands in the log, by sub-operation.
    std::vector<emu::LogEntry> sentSecurity() {
        std::vector<emu::LogEntry> entries;
        for (const emu::LogEntry& e : drive().log())
            if (e.cdb[0] == proto::kOpSecurity) entries.push_back(e);
        return entries;
    }

    plat::VirtualClock clock_;
    plat::ScopedClock useClock_{clock_};
    txktest::TempFolder temp_;
    const fs::path dir_ = temp_.path();
    emu::EmulatorBackend* emulator_ = nullptr;
};

}  // namespace domaintest
