/*
 * Zeroes the mode and three of the sizes; the other members get their first zeros from their
 * initialisers, not from here.
 */
#include "records/test_options.h"

void TTestOptions::Clear() {
    Mode = 0;
    HiddenSectors = 0;
    PartitionBoundarySectors = 0;
    CdromSectors = 0;
}
