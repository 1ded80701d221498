/*
 * Builds a file name from buffer kind and drive letter and writes the three compare buffers out,
 * one file each.
 */
#include "device/nand_test_dump.h"

#include "output/text_file_writer.h"

namespace {

void writeWhole(const std::string& name, const uint8_t* bytes) {
    // The explicit length keeps zero bytes in the pages from ending the string early.
    CTextFileWriter().Overwrite(name, std::string(reinterpret_cast<const char*>(bytes), kNandBufferLength));
}

}  // namespace

std::string NandDumpFileName(const char* kind, uint8_t letter) {
    return std::string("1f_Decode_") + kind + "_" + static_cast<char>(letter) + ".bin";
}

void WriteNandDumpFiles(uint8_t letter, const NandBuffers& buffers) {
    writeWhole(NandDumpFileName("Src", letter), buffers.read.get());
    writeWhole(NandDumpFileName("Des", letter), buffers.expected.get());
    writeWhole(NandDumpFileName("Destmp", letter), buffers.work.get());
}
