// What each slot's preformat left for the test job of the same Start.
#include <array>
#include <mutex>

#include "records/run_start_time.h"
#include "engine/preformat/preformat.h"

namespace {

constexpr uint16_t kPreformatStatusError = 4001;

struct Outcome {
    int64_t start = -1;  // RunStartTime of the Start whose preformat left it
    int result = 0;
    uint16_t errCode = 0;
};

std::mutex lock;
std::array<Outcome, 16> outcomes;

}  // namespace

void RecordPreformatResult(uint8_t slot, int result, uint16_t errCode) {
    if (slot >= outcomes.size()) return;
    std::lock_guard<std::mutex> hold(lock);
    outcomes[slot] = {RunStartTime.load(), result, errCode};
}

int FailedPreformatOfThisStart(uint8_t slot, uint16_t* errCode) {
    if (slot >= outcomes.size()) return 0;
    std::lock_guard<std::mutex> hold(lock);
    const Outcome& o = outcomes[slot];
    if (o.start != RunStartTime.load() || o.result == 0) return 0;
    if (errCode) *errCode = o.errCode != 0 ? o.errCode : kPreformatStatusError;
    return o.result;
}
