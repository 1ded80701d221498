// The preformat job of a slot: the checks that decide whether the drive may be preformatted,
// the optional flash test, then the preformat itself.
#include <cstdio>
#include <cstring>

#include "output/text_file_writer.h"
#include "records/globals.h"
#include "device/controller_codes.h"
#include "device/flash_detail.h"
#include "device/info_pages.h"
#include "device/page_checks.h"
#include "device/protocol.h"
#include "engine/sequencer/cluster_size.h"
#include "engine/sequencer/on_start_a.h"
#include "engine/preformat/preformat.h"
#include "platform/ini/ini.h"
#include "platform/sys/debug.h"

namespace {

// Takes a slot through its preformat, from the entry point to the recorded result. COnStart_A
// supplies its own page reading and flash test as steps, and CSequencerSlot runs them between the
// common checks. Each check ends the job with its own small result number, and DevPreformat is
// reached only when all have passed. The result and the slot's error code are then recorded for
// the slot and reported.
constexpr uint8_t kAgAndMaker = 7;
constexpr uint32_t kPreformatResultTag = 0x1000;

uint32_t parameter(const char* section, const char* key, uint32_t fallback) {
    return plat::ini::readInt(ParameterData.ParameterFilePath, section, key, fallback);
}

}  // namespace

int COnStart_A::OnPrefomat() {
    return CSequencerSlot::OnPrefomat([this] { return RunPreformat(); }, DebugText[0]);
}

int CSequencerSlot::OnPrefomat(const std::function<int()>& runPreformat, std::string& endLine) {
    plat::debugOut("------ COnStart_A::OnPrefomat ----------");
    const int result = runPreformat();
    // Without a slot RunPreformat has returned 1 and there is no error code to record. The end
    // line below falls back to DriveLetter for the same reason.
    if (Slot) RecordPreformatResult(SlotId, result, Slot->ErrCode);
    ReportError();
    char line[96];
    std::snprintf(line, sizeof line, "------ (%c:0x%x) COnStart_A::OnPrefomat-> END-----",
                  Slot ? Slot->DriveLetters[0] : DriveLetter, result);
    endLine = line;
    plat::debugOut("%s", line);
    return result;
}

int COnStart_A::RunPreformat() {
    return CSequencerSlot::RunPreformat(
        {nullptr, [this](uint8_t selector, uint8_t letter) { return ReadDevicePages(selector, letter, 0); },
         [this] {
             // The test runs only when the setting is exactly 1; with any other value the step
             // counts as passed.
             if (parameter("NAND Test", "MLC Test Enable", 0) == 1 && NandTest.DoMLCTest(DriveLetter) != 0)
                 return FailWith(3300, 19);
             return 0;
         },
         kPreformatSequencerKind});
}

int CSequencerSlot::RunPreformat(const TPreformatSteps& steps) {
    if (!Slot || !Writer || QcFlag || ParameterData.DoPreformatTest == 0) return 1;
    Slot->TestItem = TEST_ITEM_PREFORMAT;
    Slot->ErrCode = 0;
    // This only switches the report off; a writer that is already disabled stays so when the
    // setting is 1.
    if (parameter("Misc", "Make Report", 1) == 0) Writer->Enabled = false;
    DriveLetter = Slot->DriveLetters[0];
    // A drive that answers no INQUIRY cannot be told from a burner, and no host could use it.
    const int firmware = IsBurnerFirmware(0, DriveLetter);
    if (firmware == 0) return FailWith(3024, 2);
    if (firmware == kBurnerInquiryFailed) return FailWith(3177, 2);
    if (IsSampleDevice(0, DriveLetter) == 0) return FailWith(3011, 3);
    uint8_t block[1024] = {};
    if (NT_ReadInfoBlock_All(0, DriveLetter, nullptr, block) != 0) return FailWith(3033, 4);
    // The step is optional: COnStart_A passes nullptr here and goes straight on to copying the
    // block into the slot.
    if (steps.CheckInfoBlock && steps.CheckInfoBlock(block) != 0) return 4;
    std::memcpy(Slot->InfoPage, block, 512);
    Slot->ChipSizeMB = FlashIdToSizeMB(Slot->InfoPage[proto::info::kFlashDeviceId]);
    if (Slot->ChipSizeMB == 0) return FailWith(3173, 5);
    if (steps.ReadDevicePages(0, DriveLetter) != 0) return 6;
    if (Slot->FlashDetail.Maker == kAgAndMaker) return FailWith(4003, 8);
    if (int r = steps.FlashTest()) return r;
    const uint8_t subCode = proto::kPreformatSubCode;
    const auto onePlane = static_cast<uint8_t>(parameter("Configuration", "One Plane", 0));
    const uint8_t* rd = Slot->RdPage;
    // The RD page is judged after the flash test, because that test may have left a new one in the
    // slot.
    if (rd[proto::rd::kValid] != proto::rd::kRdValid) return FailWith(3035, 9);
    if (rd[16] != 'S' || rd[17] != 'W' || rd[18] != 2) return FailWith(4002, 11);
    if (ClusterSize == 0) ClusterSize = DefaultClusterSize(Slot->InfoPage);
    if (Slot->IcId != ControllerCodeK461) return FailWith(3020, 16);
    const int r = DevPreformat(subCode, onePlane, steps.SequencerKind, DriveLetter, Slot,
                               ParameterData.ParameterFilePath, &Slot->ErrCode, ClusterSize);
    // Keeps the low byte of the failure and adds the tag, so 3 becomes 0x1003. The tag also keeps
    // a code such as 0x100, whose low byte is zero, from turning into success, and sets these
    // results apart from the small numbers of the checks above.
    return r == 0 ? 0 : static_cast<int>((r & 0xFF) | kPreformatResultTag);
}
