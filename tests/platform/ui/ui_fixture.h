// A headless user interface on the test's thread, with a virtual clock so timers fire at once.
#pragma once

#include <gtest/gtest.h>

#include <sstream>

#include "platform/sys/clock.h"
#include "platform/sys/messagebox.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/headless/headless_backend.h"
#include "platform/ui/message_box.h"

// Installs clock, backend and message box handler for one test and takes them out afterwards, so
// no global pointer outlasts the members it points to.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::installClock(&clock_);
        plat::ui::installBackend(&backend_);
        previousHandler_ = plat::installMessageBoxHandler(plat::ui::showMessageBox);
    }
    void TearDown() override {
        plat::installMessageBoxHandler(previousHandler_);
        // Calls still queued run while the backend and clock are installed; the quit flag is then
        // cleared for the next test.
        plat::ui::loop().pumpPending();
        plat::ui::loop().resetQuit();
        plat::ui::installBackend(nullptr);
        plat::installClock(nullptr);
    }

    plat::VirtualClock clock_;
    // Declared before backend_, which gets its address, and so destroyed after it.
    std::ostringstream trace_;
    plat::ui::headless::HeadlessBackend backend_{{.trace = true, .autoAnswer = false, .screen = {1024, 726}}, &trace_};
    plat::MessageBoxHandler previousHandler_;
};
