// The build switch: on in the QC program (W6), off in the production program (W5). Each program
// links exactly one definition, so the rest of the system is compiled once for both.
#pragma once

extern const bool QCBuild;
