/*
 * Checks how CICName turns a controller code, a type and a revision into a model name. A type and
 * revision pair known for the family adds a suffix to the family's name, and a pair outside that
 * set, a negative revision included, gives the bare name. A code that has no such family name is
 * printed as digits instead.
 */
#include <gtest/gtest.h>

#include "device/controller_codes.h"
#include "device/model_names.h"

namespace {

struct NameCase {
    uint16_t code;
    int type;
    int revision;
    const char* name;
};

TEST(CICName, NamesKnownModelsWithTheirRevisionSuffix) {
    const NameCase cases[] = {
        {ControllerCodeK603, 1, 0, "K603EB"},   {ControllerCodeK603, 1, 3, "K603FF"},
        {ControllerCodeK603, 1, 5, "K603FK"},   {ControllerCodeK603, 1, 6, "K603"},
        {ControllerCodeK603, 0, 3, "K603"},     {ControllerCodeK603, 1, -1, "K603"},
        {ControllerCodeK604, 1, 3, "K604CF"},   {ControllerCodeK604, 1, 4, "K604"},
        {ControllerCodeK604, 2, 0, "K604"},     {ControllerCodeK456, 1, 2, "TXK380DC"},
        {ControllerCodeK456, 1, 3, "TXK380"},   {ControllerCodeK456, 2, 0, "TXK380"},
        {ControllerCodeK606, 1, 1, "K606CC"},   {ControllerCodeK606, 2, 0, "K606CD"},
        {ControllerCodeK606, 2, 1, "K606"},     {ControllerCodeK606, 4, 2, "K606HDD"},
        {ControllerCodeK606, 5, 2, "K606CI"},   {ControllerCodeK606, 7, 0, "K606CK"},
        {ControllerCodeK606, 8, 0, "K606"},     {ControllerCodeK608, 1, 0, "K608BB"},
        {ControllerCodeK608, 4, 1, "K608CG"},   {ControllerCodeK608, 5, 0, "K608"},
    };
    CICName names;
    for (const NameCase& c : cases)
        EXPECT_EQ(names.GetICName(c.code, c.type, c.revision), c.name)
            << std::hex << c.code << " type " << c.type << " revision " << c.revision;
}

// The low byte is printed before the high byte: 0x4433 becomes 33 and then 44, and 0x00AB becomes
// AB and then 00. Zeros are kept, so the result has four digits in these cases.
TEST(CICName, OtherCodesGiveTheFourDigitModelNumber) {
    CICName names;
    EXPECT_EQ(names.GetICName(0x4433, 1, 0), "3344");
    EXPECT_EQ(names.GetICName(ControllerCodeK461, 1, 0), "0461");
    EXPECT_EQ(names.GetICName(0x00AB, 0, 0), "AB00");
}

}  // namespace
