// The operator of a scripted run: a file of actions carried out one line after the other on a
// thread of their own, while the windows run headless.
//
//   # a comment; blank lines are skipped
//   click <id>              clicks the control <id> of the top window that has one, once that
//                           window takes input (waits for it); an id no open window has, or a
//                           hidden or disabled control, is not clicked
//   answer OK|CANCEL|YES|NO waits for a message box and answers it (not carried out when the
//                           program becomes idle without asking)
//   replug all|<n>          pulls and plugs again emulated drive n (0-based), or every drive
//   writeprotect on|off [all|<n>]
//                           sets the write-protect switch of drive n or of every drive (default)
//   wait idle [<limit ms>]  waits until the program is idle (no run going, no message box open)
//   wait box [<limit ms>]   waits until a message box is open (to act before answering it; not
//                           carried out when the program becomes idle without asking)
//   wait <ms>               waits that many milliseconds
//   quit                    ends the program
//
// A wait whose limit passes says what it was still waiting for and ends the program. A line that
// is none of these is reported and skipped; nothing in a script does more than these actions. A
// script that runs out without quit ends the program once it is idle; when a message box is open
// then, nobody is left to answer it: that is reported and the program ends too.
#pragma once

#include <atomic>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plat::ui::headless {

struct OperatorHooks {
    // Drive actions; drive -1 means every drive. False when there is no such drive.
    std::function<bool(int drive)> replug;
    std::function<bool(int drive, bool on)> writeProtect;
    // True while the program has nothing going (asked on the user-interface thread).
    std::function<bool()> idle;
};

// One line of a script as the operator understands it.
struct OperatorAction {
    enum Verb { Click, Answer, Replug, WriteProtect, WaitIdle, WaitBox, WaitMs, Quit };
    Verb verb;
    // The control id (Click), the answer's code (Answer), the drive, -1 for every drive (Replug,
    // WriteProtect), the milliseconds (WaitMs).
    int value = 0;
    bool on = false;                            // WriteProtect
    std::optional<int> limitMs = std::nullopt;  // WaitIdle, WaitBox: how long at most; none: no limit
};

// The action of a line; nothing for a line that is none of the actions (comments and blank lines
// included).
std::optional<OperatorAction> parseOperatorLine(const std::string& line);

class OperatorScript {
public:
    OperatorScript(std::vector<std::string> lines, OperatorHooks hooks, std::ostream& out);
    ~OperatorScript();
    OperatorScript(const OperatorScript&) = delete;
    OperatorScript& operator=(const OperatorScript&) = delete;

    // The lines of a script file; nothing when it is not a file that reads.
    static std::optional<std::vector<std::string>> readFile(const std::string& path);

    void start();
    // Waits until the script has run out or the loop quit.
    void join();

    // What went wrong, once joined: lines not carried out, and whether the script ended the
    // program because a wait's limit passed or a message box was left open.
    int linesNotCarriedOut() const { return notCarriedOut_; }
    bool gaveUp() const { return gaveUp_; }

private:
    void run();
    bool carryOut(const OperatorAction& action);
    bool click(int id);
    bool answer(int code);
    bool waitBox(std::optional<int> limitMs);
    bool waitIdle(std::optional<int> limitMs);
    void finish();
    void giveUp(const std::string& why);
    void say(const std::string& text);

    std::vector<std::string> lines_;
    OperatorHooks hooks_;
    std::ostream& out_;
    std::thread thread_;
    std::string current_;
    std::atomic<int> notCarriedOut_{0};
    std::atomic<bool> gaveUp_{false};
};

}  // namespace plat::ui::headless
