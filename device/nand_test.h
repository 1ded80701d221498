// The destructive test of a drive's NAND flash, run in the preformat before the low-level
// format: the controller writes named patterns into chosen blocks, the host reads the blocks
// back raw and counts the differing bits per 1 KB frame against the parameter file's limits.
// Only 2-bit-cell (D2) and 3-bit-cell (D3) flash of maker 0x98 is tested.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "device/nand_test_layout.h"

class CNandTest {
public:
    CNandTest() = default;
    virtual ~CNandTest() = default;

    // 0 passed or not applicable; 1 a command or a block test failed; 2 the flash-detail block
    // is unreadable or invalid, or its geometry has no dies.
    int DoMLCTest(uint8_t letter);

    // Device commands: the result of the pass-through call, unchanged.
    int GetFlashDetail(uint8_t letter, uint8_t* detail);
    int NT_Test_Mode(uint8_t letter, uint8_t op);
    int NT_Test_WritePattern(uint8_t letter, uint8_t op, uint8_t ce, uint8_t zone, uint16_t block);
    int NT_Test_Block(uint8_t letter, uint8_t ce, uint8_t zone, uint16_t block, uint8_t flag);
    int NT_Test_ReWrite(uint8_t letter, uint8_t ce, uint8_t oldCapacity, uint8_t newCapacity);
    int NT_Test_ReadID(uint8_t letter, uint8_t* reply);
    int NT_Test_ReadPages(uint8_t letter, uint8_t ce, uint8_t zone, uint16_t block, uint8_t page, uint8_t* reply,
                          uint8_t flag);

    // 1 D2, 2 D3, 255 neither.
    static int GetFlashTypeD2D3(const uint8_t* detail);
    // Sets the geometry members: 0; -1 when the extra-block bytes contradict byte 85.
    int DecodeFlashDetail(const uint8_t* detail);
    // The number of bits of n - 1; 0 for 0.
    static uint32_t Log2Ceil(uint32_t n);
    // Differing bits of n bytes.
    static uint32_t CountErrorBits(const uint8_t* a, const uint8_t* b, uint32_t n);
    // 1 when a frame of a page differs in more than ErrorBitLimit bits, else 0.
    int CountPageErrorBits(const uint8_t* read, const uint8_t* expected);
    // Rewrites the capacity each chip enable reports: 0 or 1.
    int ReWriteCapacity(uint8_t letter, const uint8_t* detail, int type);

    // Block tests: 0 pass, 1 fail.
    int MLCTestD2_1(uint8_t letter);
    int MLCTestD2_2(uint8_t letter);
    int MLCTestD2_3(uint8_t letter);
    int MLCTestD2_4(uint8_t letter);
    // Pairs of blocks; no run of the flash test calls it.
    int MLCTestD2_5(uint8_t letter);
    int MLCTestD3_1(uint8_t letter);
    int MLCTestD3_2(uint8_t letter);
    int MLCTestD3_3(uint8_t letter);
    int MLCTestD3_5(uint8_t letter);
    int MLCTestD3_6(uint8_t letter);

    uint8_t DiesPerCe = 0;
    uint8_t ZonesPerDie = 0;
    uint8_t CeCount = 0;
    uint32_t BlocksPerZone = 0;
    uint8_t PagesPerBlock = 0;
    int32_t ErrorBitLimit = 0;
    std::string Message;  // the last message sent to the debug channel

private:
    void Say(const char* format, va_list args);
    int Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int Refuse(const char* text);
    void Note(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int RunBlockTests(uint8_t letter, int type);
    int LeaveTestMode(uint8_t letter, int result);
    void LoadErrorBitLimit(char family, int test);
    int TestD2Ranges(uint8_t letter, const NandBlockTest& test);
    int TestD2Pair(uint8_t letter, const NandBlockAddress& at, uint16_t partner, uint8_t readFlag,
                   NandBuffers& buffers);
    int TestD3Blocks(uint8_t letter, const NandBlockTest& test);
    int TestOneBlock(uint8_t letter, const NandBlockTest& test, const NandBlockAddress& at, NandBuffers& buffers,
                     bool eraseAfterUse, const char* readFailText);
    int ReadBlockPages(uint8_t letter, const NandBlockTest& test, const NandBlockAddress& at, NandBuffers& buffers,
                       const char* readFailText);
    int CompareBlock(const NandBuffers& buffers, uint8_t ce, uint16_t block);
    int TestPartnerBlock(uint8_t letter, const NandBlockAddress& at, NandBuffers& buffers);
};
