// Writes whole texts to the operator's files: report lines, log lines, the eject batch file. A
// link at the file's own name is never followed (the open fails).
// Several writers may write to one file at the same moment (every slot appends to the day's
// report and log files): writes to one path are serialised within the process, so every text
// lands whole and none is lost.
#pragma once

#include <cstdint>
#include <string>

class CTextFileWriter {
public:
    CTextFileWriter() = default;
    ~CTextFileWriter();
    CTextFileWriter(const CTextFileWriter&) = delete;
    CTextFileWriter& operator=(const CTextFileWriter&) = delete;

    // Adds text at the end of the file, creating it when missing. 0 written, or skipped because
    // the writer is switched off and the path does not end in "bat"; 1 failure.
    int Append(std::string path, std::string text);
    // Replaces the file's content with text. Results as Append.
    int Overwrite(std::string path, std::string text);
    // Writes text into a new file, whether or not the writer is switched off: whatever is at
    // the path (an old file, a link) is removed first and the file made anew, so that nothing
    // planted there receives the text. 0 written; 1 failure.
    int Create(std::string path, std::string text);
    // As Append, but flushed to the disk before the file is closed, and skipped for every file
    // (batch files too) when the writer is switched off. 0 written or skipped; -1 failure.
    int AppendFlush(std::string path, std::string text);
    // 1: Append opens files for write-through. Returns 0.
    int SetWriteThrough(uint8_t writeThrough);
    // Closes the file that AppendFlush holds open, if any.
    void Close();

    // 0 = switched off: only batch files are still written.
    uint8_t Enabled = 1;

private:
    int Handle = -1;
    uint8_t WriteThrough = 0;
};
