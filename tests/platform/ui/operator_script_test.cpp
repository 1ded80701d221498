/*
 * Runs the operator script parser over a table of lines and compares each result field by field
 * with the expected action. An empty optional stands for a line that must be refused, be it a
 * comment, a blank line, an unknown verb or a malformed argument.
 */
#include "platform/ui/headless/operator_script.h"

#include <gtest/gtest.h>

#include "platform/sys/messagebox.h"

namespace {

namespace hl = plat::ui::headless;
using A = hl::OperatorAction;

struct LineCase {
    const char* line;
    std::optional<A> action;
};

TEST(OperatorScriptParser, ReadsEachActionAndRefusesEverythingElse) {
    // Several pairs mark a limit on the digits: "wait 9999999" is taken and "wait 10000000"
    // refused, while the limit of "wait idle" and "wait box" may have nine digits but not ten.
    // Words are matched by case, so "answer ok" is refused. A replug or writeprotect without a
    // number carries -1. Fields left out of a row compare as the defaults of OperatorAction.
    const LineCase cases[] = {
        {"click 1003", A{A::Click, 1003}},
        {"  click\t7", A{A::Click, 7}},
        {"click 7 extra", std::nullopt},
        {"click 123456", std::nullopt},
        {"click -1", std::nullopt},
        {"click", std::nullopt},
        {"answer OK", A{A::Answer, plat::IDOK}},
        {"answer CANCEL", A{A::Answer, plat::IDCANCEL}},
        {"answer YES", A{A::Answer, plat::IDYES}},
        {"answer NO", A{A::Answer, plat::IDNO}},
        {"answer ok", std::nullopt},
        {"replug", A{A::Replug, -1}},
        {"replug all", A{A::Replug, -1}},
        {"replug 15", A{A::Replug, 15}},
        {"replug 100", std::nullopt},
        {"writeprotect on", A{A::WriteProtect, -1, true}},
        {"writeprotect off 3", A{A::WriteProtect, 3, false}},
        {"writeprotect maybe 3", std::nullopt},
        {"writeprotect on x", std::nullopt},
        {"wait idle", A{A::WaitIdle}},
        {"wait box", A{A::WaitBox}},
        {"wait idle 600000", A{A::WaitIdle, 0, false, 600000}},
        {"wait box 999999999", A{A::WaitBox, 0, false, 999999999}},
        {"wait idle 1000000000", std::nullopt},
        {"wait box soon", std::nullopt},
        {"wait 250", A{A::WaitMs, 250}},
        {"wait 9999999", A{A::WaitMs, 9999999}},
        {"wait 10000000", std::nullopt},
        {"wait", std::nullopt},
        {"quit", A{A::Quit}},
        {"# quit", std::nullopt},
        {"", std::nullopt},
        {"rm -rf /", std::nullopt},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<A> action = hl::parseOperatorLine(c.line);
        // Fatal on purpose: the comparisons below dereference both optionals, so they must agree
        // on having a value.
        ASSERT_EQ(action.has_value(), c.action.has_value());
        if (!action) continue;
        EXPECT_EQ(action->verb, c.action->verb);
        EXPECT_EQ(action->value, c.action->value);
        EXPECT_EQ(action->on, c.action->on);
        EXPECT_EQ(action->limitMs, c.action->limitMs);
    }
}

}  // namespace
