#include "records/globals.h"

// Constant-initialised first, so that the constructor of ParameterData can clear it.
std::atomic<uint32_t> AltResultColours{0};
std::atomic<uint8_t> ReplugRequested{0};

TParameterData ParameterData;
TSlotTable SlotTable;
TReportFileSet ReportFiles;
TRunState RunState;
TBuildInfo BuildInfo;
