// Names of the files the program writes for the operator: the day's report file, the Good/Bad
// counter files of production and QC runs, the per-computer serial-number file and the log files.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sys/clock.h"

struct TReportFileSet;

// Fills the report, result, QC result and serial-number file names of names for the report
// folder and the date, from its ComputerName (and GroupName in the customer variants that put it
// into the serial-number file's name).
void BuildOutputFileNames(TReportFileSet& names, const std::string& folder, const plat::LocalTime& date,
                          uint16_t customerCode);

// Start-up, once the computer's names are known: creates the report folder (one level; an
// existing folder or a failure is ignored), makes it ParameterData.ReportPath and builds the
// names of ReportFiles with today's local date.
void MakeOutputFileNames(std::string folder);

// The local date that MakeOutputFileNames built the names with; all zero before it ran. The
// report and counter files keep this date for the whole program run.
plat::LocalTime OutputFileNamesDate();

// The log file of a job that ends at now: "LOGFILE" or (qc) "QCLOGFILE", inside reportPath when
// it is not empty, then "-" + computer name and the date as DD-MM-YYYY, ".txt".
std::string MakeLogFileName(bool qc, const std::string& reportPath, const std::string& computerName,
                            const plat::LocalTime& now);
