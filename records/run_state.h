// The main window's wait and timer flags, polled across the user-interface thread and the
// computer-name thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

struct TRunState {
    std::atomic<uint8_t> WaitTimerActive{0};    // waiting for timer 1025
    std::atomic<uint8_t> SettleTimerActive{0};  // waiting for timer 1026
    std::atomic<uint8_t> DeviceChangeSeen{0};
    std::atomic<uint8_t> NameWaitRunning{0};
    std::atomic<uint8_t> NameObtained{0};
    std::string EjectResultPath;
    std::atomic<uint8_t> PollTimerFired{0};     // timer 1031
    std::atomic<uint8_t> StepTimerFired{0};     // timer 1040
    std::atomic<uint8_t> TimeoutTimerFired{0};  // timer 1042
    std::atomic<uint8_t> RearmOnDeviceChange{0};
    std::atomic<uint8_t> FirstArrivalHandled{1};
};
