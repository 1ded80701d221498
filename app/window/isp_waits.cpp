// The two waits of the firmware burn: for the disks to show up, and for a time with a step.
// Both pump the loop until a timer of the window fires.
#include "app/window/main_window.h"
#include "platform/registry/registry.h"
#include "platform/registry/storage_keys/storage_keys.h"
#include "platform/sys/debug.h"
#include "records/globals.h"

namespace ui = plat::ui;

namespace {

constexpr size_t kValueBytes = 254;
constexpr uint32_t kPollMs = 1000;

// The first bytes of a value, as a read into a buffer of kValueBytes would give them.
std::string valueText(plat::registry::Store& store, const plat::registry::Key& key, const std::string& name) {
    auto value = store.queryValue(key, name);
    if (!value) return "";
    std::string text = value->asString();
    if (text.size() > kValueBytes) text.resize(kValueBytes);
    return text.substr(0, text.find('\0'));
}

// The USB storage disks the disk enumeration lists now (derived from the attached drives at
// each look).
uint8_t countUsbDisks() {
    plat::registry::installStorageKeys();
    plat::registry::Store& store = plat::registry::store();
    auto key = store.open(plat::registry::Root::LocalMachine, plat::registry::kDiskEnumKey);
    if (!key) return 0;
    auto count = store.queryValue(*key, "Count");
    const uint8_t n = count && !count->data.empty() ? count->data[0] : 0;
    uint8_t found = 0;
    for (uint8_t j = 0; j < n; ++j) {
        const std::string device = valueText(store, *key, std::to_string(j));
        plat::debugOut("%s", device.c_str());
        if (device.compare(0, 7, "USBSTOR") == 0) ++found;
    }
    return found;
}

// Dispatches the window's messages until a flag its timers set is up.
void pumpUntilFired(const std::atomic<uint8_t>& fired, const std::atomic<uint8_t>* alsoFired = nullptr) {
    ui::EventLoop::WaitScope scope(ui::loop());
    ui::loop().pumpUntil([&] { return fired != 0 || (alsoFired && *alsoFired != 0); });
}

}  // namespace

uint8_t CTXK461MPDlg::FindDeviceLoop(int looks, uint8_t expected) {
    uint8_t found = 0;
    int look = 0;
    while (look < looks && found < expected && !ui::loop().quitting()) {
        plat::debugOut("CTXK461MPDlg::FindDeviceLoop(%d/%d), devFound=%d\r\n", look, looks, found);
        found = countUsbDisks();
        ++look;
        if (found == expected) break;
        killTimer(TIMER_ISP_POLL);
        RunState.PollTimerFired = 0;
        setTimer(TIMER_ISP_POLL, kPollMs);
        pumpUntilFired(RunState.PollTimerFired);
        killTimer(TIMER_ISP_POLL);
    }
    return found;
}

void CTXK461MPDlg::ISP_WaitTimeOut2(int totalMs, int stepMs) {
    plat::debugOut("-- CTXK461MPDlg::ISP_WaitTimeOut2 (%d %d) --", totalMs, stepMs);
    killTimer(TIMER_ISP_TIMEOUT);
    RunState.TimeoutTimerFired = 0;
    setTimer(TIMER_ISP_TIMEOUT, static_cast<uint32_t>(totalMs));
    while (RunState.TimeoutTimerFired == 0 && !ui::loop().quitting()) {
        killTimer(TIMER_ISP_STEP);
        RunState.StepTimerFired = 0;
        setTimer(TIMER_ISP_STEP, static_cast<uint32_t>(stepMs));
        pumpUntilFired(RunState.StepTimerFired, &RunState.TimeoutTimerFired);
        plat::debugOut("...wait for devices....\r\n");
    }
    killTimer(TIMER_ISP_STEP);
    killTimer(TIMER_ISP_TIMEOUT);
    plat::debugOut("-- CTXK461MPDlg::ISP_WaitTimeOut2 END --");
}
