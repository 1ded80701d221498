// Slot 0 holding one emulated drive of the domain family that a domain sequencer may test: its
// "INFO" page is the default one (signed), "IF2F" and "IF2R" hold the drive's default record,
// and the parameter file's flash bytes are the drive's.
#pragma once

#include <cstring>
#include <functional>

#include "device/protocol.h"
#include "engine/domain/default_info_page.h"
#include "engine/domain/on_start.h"
#include "tests/support/emulated_slot.h"

namespace domaintest {

class DomainSlot : public slotfixture::EmulatedSlot {
public:
    DomainSlot() { kind_ = emu::DriveKind::kDomain; }
    void SetUp() override {
        EmulatedSlot::SetUp();
        drive().adjust([](emu::DriveState& s) {
            emu::Page page{};
            std::memcpy(page.data(), DefaultDomainInfoPage.data(), DefaultDomainInfoPage.size());
            s.pages[proto::kPageInfo] = page;
        });
        ParameterData.FC1 = 0x02;
        ParameterData.FC2 = proto::sec::kDomainFamilyCode;
        ParameterData.DomainLayout.Mode = 3;
        ParameterData.DomainLayout.DomainCount = 2;
        ParameterData.DomainLayout.DomainKinds[0] = 1;
        ParameterData.DomainLayout.DomainIds[0] = 5;
        ParameterData.DomainLayout.DomainSectors[0] = 64;
        ParameterData.DomainLayout.DomainKinds[1] = 2;
        ParameterData.DomainLayout.DomainIds[1] = 6;
    }
    void TearDown() override {
        ParameterData.Reset();
        EmulatedSlot::TearDown();
    }
    // A page of the drive, changed in place.
    void changePage(const char* name, const std::function<void(uint8_t*)>& change) {
        drive().adjust([&](emu::DriveState& s) { change(s.pages[name].data()); });
    }
    emu::Page page(const char* name) { return drive().state().pages[name]; }
};

}  // namespace domaintest
