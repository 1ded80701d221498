// Report codes: the two-byte code that operators see for a slot's error code (a string id), in
// the slot box, the report file and the log line, high byte first.
#pragma once

// The report code of an error code that has none.
inline constexpr int kUnknownReportCode = 0xFEED;

// The report code of errorCode (0 gives 0x0000); kUnknownReportCode, with a debug line, for an
// error code that has no report code.
int GetErrorCode(int errorCode);
