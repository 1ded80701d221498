// The dump of a failed partner-block compare: read pages, expected pages and the pattern work
// buffer, each written whole into the working folder. The names carry the slot's drive letter,
// so slots that dump at the same moment never write into each other's files.
#pragma once

#include <cstdint>
#include <string>

#include "device/nand_test_layout.h"

// "1f_Decode_Src_E.bin" and its two siblings for drive E.
std::string NandDumpFileName(const char* kind, uint8_t letter);
void WriteNandDumpFiles(uint8_t letter, const NandBuffers& buffers);
