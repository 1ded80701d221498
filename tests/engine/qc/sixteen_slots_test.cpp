#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "device/page_checks.h"
#include "tests/engine/production/sequence_fixture.h"

namespace {

// Sixteen secure drives built and checked at once, each slot on its own thread as the worker
// pool runs them: every slot formats, numbers and opens its own drive.
class SixteenSlots : public seqtest::SequenceOnDrive {
public:
    SixteenSlots() { driveCount_ = 16; }
    std::vector<int> runAll(uint8_t qcFlag) {
        std::vector<int> results(16, -1);
        std::vector<std::thread> workers;
        for (uint8_t i = 0; i < 16; ++i)
            workers.emplace_back([&, i] {
                COnStart_A sequencer(i, qcFlag);
                results[i] = sequencer.OnStart(&serialLock_, &spareLock_);
            });
        for (auto& w : workers) w.join();
        return results;
    }
    void replugAll() {
        for (int i = 0; i < 16; ++i) emulator_->farm().drive(i).replug();
        fillSlot();
    }
};

TEST_F(SixteenSlots, AreBuiltAndPassQcAtOnce) {
    load("production/mode8.ini", 0);
    makeContent();
    EXPECT_EQ(runAll(0), std::vector<int>(16, 0));
    std::set<std::string> serials;
    for (int i = 0; i < 16; ++i) serials.insert(SlotTable.Slots[i].SerialText);
    EXPECT_EQ(serials.size(), 16u);
    replugAll();
    load("qc/mode8.ini", 1);
    EXPECT_EQ(runAll(1), std::vector<int>(16, 0));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(emulator_->farm().drive(i).state().passwordState, proto::kPasswordNone) << i;
}

}  // namespace
