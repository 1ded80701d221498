/*
 * Checks the writer that appends to, overwrites or creates text files and returns 0 for success.
 * The tests switch it off through Enabled, give it files that cannot be opened and a symbolic link
 * at the file's name, and let sixteen threads append to one file. The run function lets a table or
 * loop choose the operation. Return values are checked together with what is then found on the
 * disk, as a result of 0 alone does not prove that text was written.
 */
#include "output/text_file_writer.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/output/output_folder.h"

namespace {

enum class Op { Append, Overwrite, AppendFlush };

int run(CTextFileWriter& writer, Op op, const std::string& path, const std::string& text) {
    switch (op) {
        case Op::Append: return writer.Append(path, text);
        case Op::Overwrite: return writer.Overwrite(path, text);
        case Op::AppendFlush: return writer.AppendFlush(path, text);
    }
    // Reached only with a value outside Op, since each case returns.
    return 99;
}

TEST(CTextFileWriter, AppendAddsAndOverwriteReplaces) {
    TempFolder dir;
    std::string path = dir.file("Report.txt");
    CTextFileWriter writer;
    EXPECT_EQ(writer.Append(path, "one\r\n"), 0);
    EXPECT_EQ(writer.AppendFlush(path, "two\r\n"), 0);
    EXPECT_EQ(writer.Append(path, "three\r\n"), 0);
    EXPECT_EQ(readWholeFile(path), "one\r\ntwo\r\nthree\r\n");
    EXPECT_EQ(writer.Overwrite(path, "new"), 0);
    EXPECT_EQ(readWholeFile(path), "new");
    // Overwriting with nothing must leave an empty file, not remove it.
    EXPECT_EQ(writer.Overwrite(path, ""), 0);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(CTextFileWriter, TakesTheSystemsBackslashPaths) {
    TempFolder dir;
    std::filesystem::create_directory(dir.file("Reports"));
    CTextFileWriter writer;
    EXPECT_EQ(writer.Append(dir.path().string() + "\\Reports\\LOGFILE-PC-07-03-2026.txt", "line\r\n"), 0);
    EXPECT_EQ(readWholeFile(dir.file("Reports/LOGFILE-PC-07-03-2026.txt")), "line\r\n");
}

TEST(CTextFileWriter, SwitchedOffWritesOnlyBatchFilesAndNeverFlushedAppends) {
    struct Case {
        Op op;
        const char* name;
        bool written;
    };
    // The end of the name decides, in upper or lower case: bat on its own passes without a dot,
    // EjectDrv.bat.txt does not. AppendFlush is dropped even for a batch file.
    const Case cases[] = {
        {Op::Append, "EjectDrv.bat", true},     {Op::Overwrite, "EjectDrv.bat", true},
        {Op::Append, "EJECT.BAT", true},        {Op::Overwrite, "eject.Bat", true},
        {Op::AppendFlush, "EjectDrv.bat", false}, {Op::Append, "Report.txt", false},
        {Op::Overwrite, "Report.txt", false},   {Op::AppendFlush, "Report.txt", false},
        {Op::Append, "EjectDrv.bat.txt", false}, {Op::Append, "bat", true},
    };
    for (const Case& c : cases) {
        // A fresh folder per row, as names come up again and a file from an earlier row would be
        // taken for this row's.
        TempFolder dir;
        CTextFileWriter writer;
        writer.Enabled = 0;
        std::string path = dir.file(c.name);
        // The result is 0 whether or not anything was written, so a caller cannot tell from it
        // that the text was dropped.
        EXPECT_EQ(run(writer, c.op, path, "text"), 0) << c.name;
        EXPECT_EQ(std::filesystem::exists(path), c.written) << c.name;
        if (c.written) {
            EXPECT_EQ(readWholeFile(path), "text") << c.name;
        }
    }
}

TEST(CTextFileWriter, AFileThatCannotBeOpenedIsAFailure) {
    TempFolder dir;
    std::string path = dir.file("no-such-folder/Report.txt");
    CTextFileWriter writer;
    EXPECT_EQ(writer.Append(path, "x"), 1);
    EXPECT_EQ(writer.Overwrite(path, "x"), 1);
    // AppendFlush reports the failed open as -1, the other two as 1.
    EXPECT_EQ(writer.AppendFlush(path, "x"), -1);
    writer.SetWriteThrough(1);
    EXPECT_EQ(writer.Append(path, "x"), 1);
    EXPECT_EQ(writer.Append(dir.file("Report.txt"), "x"), 0);
}

// A link planted under a file's fixed name is never written through; Create replaces it.
TEST(CTextFileWriter, ALinkAtTheFilesNameIsNotFollowed) {
    TempFolder dir;
    const std::string target = dir.file("elsewhere.txt");
    const std::string path = dir.file("LOGFILE.txt");
    CTextFileWriter writer;
    ASSERT_EQ(writer.Overwrite(target, "keep"), 0);
    std::filesystem::create_symlink(target, path);
    for (Op op : {Op::Append, Op::Overwrite, Op::AppendFlush}) {
        // Skipping the text quietly is not enough: the call must also report a failure, and the
        // target must keep its content.
        EXPECT_NE(run(writer, op, path, "planted"), 0);
        EXPECT_EQ(readWholeFile(target), "keep");
    }
    // Create puts a file of its own in the link's place, so the text goes there and not to the
    // target.
    EXPECT_EQ(writer.Create(path, "own"), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(readWholeFile(path), "own");
    EXPECT_EQ(readWholeFile(target), "keep");
    EXPECT_EQ(writer.Create(path, "again"), 0);
    EXPECT_EQ(readWholeFile(path), "again");
    EXPECT_NE(writer.Create(dir.file("no-folder/x.bat"), "x"), 0);
}

TEST(CTextFileWriter, SixteenSlotsAppendingToOneFileLoseNoLine) {
    TempFolder dir;
    std::string path = dir.file("LOGFILE.txt");
    constexpr int kSlots = 16;
    constexpr int kLines = 250;
    std::vector<std::thread> slots;
    for (int slot = 0; slot < kSlots; ++slot) {
        slots.emplace_back([&, slot] {
            CTextFileWriter writer;  // every slot has a writer of its own
            for (int line = 0; line < kLines; ++line) {
                // The number of dots depends on the slot, from 40 for slot 0 to 235 for slot 15,
                // so a line that was cut or mixed with another is noticed below.
                std::string text = "slot " + std::to_string(slot) + " line " + std::to_string(line) +
                                   std::string(static_cast<std::size_t>(40 + slot * 13), '.') + "\r\n";
                int result = line % 8 == 0 ? writer.AppendFlush(path, text) : writer.Append(path, text);
                ASSERT_EQ(result, 0);
            }
        });
    }
    for (std::thread& t : slots) t.join();

    std::istringstream lines(readWholeFile(path));
    std::set<std::string> seen;
    std::string line;
    while (std::getline(lines, line)) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r');
        std::size_t dots = line.find('.');
        int slot = std::stoi(line.substr(5));
        // getline took the line feed, and the carriage return is the 1 subtracted here. For slot 2
        // that leaves 40 + 26 = 66 dots.
        EXPECT_EQ(line.size() - dots - 1, static_cast<std::size_t>(40 + slot * 13)) << line;
        // The text before the dots names slot and line, so insert fails on a line found twice.
        // With 16 * 250 = 4000 different ones expected below, none can be missing either.
        EXPECT_TRUE(seen.insert(line.substr(0, dots)).second) << line;
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kSlots * kLines));
}

}  // namespace
