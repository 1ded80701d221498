// The single instances of the process-wide records. They live from static initialisation to
// process exit.
//
// Values that every slot would write without a lock (sectors per block, partition start offset,
// formatted volume start, the vendor and product id texts of the customer info) are not here:
// each slot keeps its own.
#pragma once

#include <atomic>
#include <cstdint>

#include "records/build_info.h"
#include "records/parameter_data.h"
#include "records/report_file_set.h"
#include "records/run_state.h"
#include "records/slot_table.h"

extern TParameterData ParameterData;
extern TSlotTable SlotTable;
extern TReportFileSet ReportFiles;
extern TRunState RunState;
extern TBuildInfo BuildInfo;

// Non-zero: the work items show pass and fail in the alternative colours. Set by the die checks
// of any slot, cleared by TParameterData::Reset.
extern std::atomic<uint32_t> AltResultColours;
// Set by a preformat that needs the operator to replug the drives; cleared before the preformat
// phase.
extern std::atomic<uint8_t> ReplugRequested;
