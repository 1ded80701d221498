/*
 * Tests message boxes from the asking thread to the answer. A worker calls plat::messageBox, the
 * handler that the fixture installed brings the box to the loop's thread, and the test pumps the
 * loop until an atomic tells that the worker has its answer. Answers come from a click on the open
 * dialog, from a queue in the headless backend, from automatic answering or from a key. Results in
 * plain variables are read only after the worker is joined.
 */
#include <atomic>
#include <thread>

#include "platform/sys/messagebox.h"
#include "platform/ui/headless/driver.h"
#include "platform/ui/message_box.h"
#include "tests/platform/ui/ui_fixture.h"

namespace ui = plat::ui;
namespace hl = plat::ui::headless;
using ui::loop;

using MessageBoxTest = UiTest;

TEST_F(MessageBoxTest, ABoxFromAWorkerThreadWaitsForItsAnswerWhileTheUserInterfacePumps) {
    // Zero stands for "no answer yet", which works because the button expected here has an id
    // other than zero.
    std::atomic<int> answer{0};
    std::thread worker([&] { answer = plat::messageBox("Preformat Finished", "TXK461MP", plat::mb::OkCancel); });
    // The box runs modally inside the pump, so the test acts from a call the box's run dispatches.
    std::function<void()> answerWhenOpen = [&] {
        auto* box = dynamic_cast<ui::MessageBoxDialog*>(hl::topDialog());
        if (!box) {
            // Posts itself again until the worker's box is on top. The lambda names itself through
            // the std::function, which it holds by reference, so that variable must live until the
            // pump is done.
            loop().post(answerWhenOpen);
            return;
        }
        EXPECT_EQ(box->title(), "TXK461MP");
        EXPECT_EQ(box->item(ui::MessageBoxDialog::kTextId)->text(), "Preformat Finished");
        EXPECT_EQ(answer, 0);
        EXPECT_TRUE(hl::click(*box, plat::IDCANCEL));
    };
    loop().post(answerWhenOpen);
    loop().pumpUntil([&] { return answer.load() != 0; });
    worker.join();
    EXPECT_EQ(answer, plat::IDCANCEL);
}

TEST_F(MessageBoxTest, QueuedAnswersGoToTheNextBoxesInOrder) {
    // Both answers are queued before the worker starts, since the fixture's backend has automatic
    // answers turned off.
    backend_.answerNextMessageBox(plat::IDNO);
    backend_.answerNextMessageBox(plat::IDOK);
    std::atomic<int> done{0};
    int first = 0, second = 0;
    std::thread a([&] {
        first = plat::messageBox("one?", "Q", plat::mb::YesNo);
        second = plat::messageBox("two", "Q", plat::mb::Ok | plat::mb::IconError);
        done = 1;
    });
    loop().pumpUntil([&] { return done.load() != 0; });
    a.join();
    EXPECT_EQ(first, plat::IDNO);
    EXPECT_EQ(second, plat::IDOK);
    auto boxes = backend_.messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "two");
    EXPECT_EQ(boxes[1].style, plat::mb::Ok | plat::mb::IconError);
    EXPECT_EQ(boxes[1].answer, plat::IDOK);
}

TEST_F(MessageBoxTest, SeveralWorkersEachGetTheirOwnAnswer) {
    backend_.setAutoAnswer(true);
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    std::vector<int> answers(4, 0);
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back([&, i] {
            // Each worker writes its own element of a vector that no longer changes size, so the
            // answers need no lock. Odd boxes ask yes or no and get IDYES, even ones get IDOK.
            answers[i] = plat::messageBox("box " + std::to_string(i), "W", i % 2 ? plat::mb::YesNo : plat::mb::Ok);
            ++finished;
        });
    }
    loop().pumpUntil([&] { return finished.load() == 4; });
    for (auto& w : workers) {
        w.join();
    }
    EXPECT_EQ(answers, (std::vector<int>{plat::IDOK, plat::IDYES, plat::IDOK, plat::IDYES}));
}

TEST_F(MessageBoxTest, EscapeAnswersCancelOrTheOnlyButtonAndLeavesAYesNoBoxOpen) {
    struct Case {
        unsigned style;
        int expected;  // 0: still open after Escape
    };
    for (Case c : {Case{plat::mb::Ok, plat::IDOK}, Case{plat::mb::OkCancel, plat::IDCANCEL}, Case{plat::mb::YesNo, 0}}) {
        ui::MessageBoxDialog box("text", "caption", c.style);
        // Starts at -2 to tell a check that never ran from -1, the result of a box still open.
        int seenAfterEscape = -2;
        loop().post([&] {
            hl::pressKey(ui::vk::Escape);
            loop().post([&] {
                seenAfterEscape = box.result();
                if (box.result() < 0) {
                    // Escape leaves the yes/no box running, so it is ended with 99 here; otherwise
                    // doModal would not return.
                    box.endDialog(99);
                }
            });
        });
        int answer = box.doModal();
        EXPECT_EQ(answer, c.expected ? c.expected : 99) << c.style;
        EXPECT_EQ(seenAfterEscape, c.expected ? c.expected : -1) << c.style;
    }
}

TEST_F(MessageBoxTest, TracingPrintsEachBox) {
    backend_.answerNextMessageBox(plat::IDOK);
    ui::showMessageBox("No drive found!", "TXK461MP", plat::mb::Ok);
    EXPECT_NE(trace_.str().find("[TXK461MP] No drive found!\n"), std::string::npos);
}

TEST_F(MessageBoxTest, ABoxAskedAfterQuitAnswersAsAnUnaskedBox) {
    loop().quit();
    int answer = 0;
    // Joined without pumping: after quit the call has to return by itself, or the test would hang
    // here.
    std::thread([&] { answer = plat::messageBox("late", "W", plat::mb::YesNo); }).join();
    EXPECT_EQ(answer, plat::IDYES);
}
