// The job of one slot in one phase of a Start: shows the slot's state, runs the sequencer entry of
// its work type, shows and counts the result, logs it, ejects the drive and waits for its removal.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/domain/on_start.h"
#include "engine/sequencer/on_start_a.h"
#include "engine/sequencer/slot_view.h"
#include "engine/work_item/work_item.h"
#include "platform/sync/sync.h"

class CIspBurner;
class CTextFileWriter;
struct TSlotData;

enum : int {
    WORK_LABEL = 0,
    WORK_ISP = 8,
    WORK_JUMP_ISP = 9,
    WORK_SWITCH_ISP = 10,
    WORK_PREFORMAT = 16,
    WORK_TEST = 17,
    WORK_LOCK_TEST = 19,
    WORK_UNLOCK_TEST = 20,
};

// The main window's five run locks: [1] the serial-number counter, [2] the Good and Bad counters
// and their information lines, [3] handed to the sequencer.
using TRunLocks = std::array<plat::RecursiveLock, 5>;

// Shows a failed job's result in its slot box: the slot's letters, size and serial number and
// the report code of rec.ErrCode.
void ShowFailedResult(CSlotBoxView* box, const TSlotData& rec);

inline constexpr uint8_t kDomainSequencerType = 2;

class SpecificWorkItem final : public WorkItem {
public:
    SpecificWorkItem(int workType, uint8_t slot, uint8_t qcFlag, CSlotBoxView* const boxes[16], const int values[16],
                     TRunLocks* locks, CInfoListView* infoList);
    void DoWork(void* threadParam) override;
    void Destroy() override;
    void WriteLogLine();
    static int EjectDevice(TSlotData* rec);

    std::array<CSlotBoxView*, 16> Boxes{};
    std::array<int, 16> Values{};
    CInfoListView* InfoList = nullptr;
    TRunLocks* Locks = nullptr;
    int ConstructError = 0;
    uint8_t SequencerType = 0xFF;
    int WorkType = 0;
    uint8_t Slot = 0xFF;
    uint8_t QcFlag = 0;
    // The domain sequencer of sequencer type 2. The constructor refuses that type (error 5), so
    // only a caller that sets it up itself runs its entries.
    std::unique_ptr<COnStart> AltSequencer;
    std::unique_ptr<COnStart_A> Sequencer;
    std::unique_ptr<CTextFileWriter> Writer;
    std::unique_ptr<CIspBurner> Burner;

private:
    ~SpecificWorkItem();
    // entry(sequencer) on the sequencer of SequencerType; 1 when there is none.
    template <class Entry>
    int OnSequencer(const Entry& entry) {
        if (SequencerType == kDomainSequencerType) return AltSequencer ? entry(*AltSequencer) : 1;
        return Sequencer ? entry(*Sequencer) : 1;
    }
    int RunWorkType(TSlotData& rec, const std::string& letters, bool& eject, uint32_t& delaySeconds);
    void ShowResult(TSlotData& rec, int result, uint32_t delaySeconds);
    void RunFirmwareBurn(const std::string& letters);
    void CountResult(bool passed);
    void Show(uint32_t text, uint32_t back, const std::string& boxText);
};
