// Switches the computer's CD-ROM AutoRun on or off, so that a drive's CD-ROM area does not start
// programs while the line works on it.
#pragma once

#include <cstdint>

// enable 1 switches AutoRun on, anything else off. oldValue := 255, then on success the previous
// "AutoRun" setting. 0, or the number of the failing step (1-5).
int SetCdromAutoRun(uint8_t enable, uint8_t& oldValue);
