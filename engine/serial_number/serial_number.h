// The USB serial number every production drive gets: the operator's prefix, a date code, the PC
// number, the last hexadecimal digits of the computer's network address and a counter that all
// slots of all tool processes on this computer share through the serial-number file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sync/sync.h"

// Composes the serial number and stores it in the serial descriptor of page (bytes 96-121, in
// the interleaved layout). Form 1: prefix text; form 2: four hexadecimal digits of the prefix
// value. The counter is read, advanced and written back under serialLock and a lock on the
// serial-number file; with boundsFlag set it stays in the parameter file's start-end range.
// 0; 1 no errCode, or no page, lock or RD page (3003); 2 a prefix that is no number, is 0 or
// is too long (3132); 3 the clock is before 2007 (3008); 4 the counter file cannot be read or
// written (3006); 5 the counter does not fit its digits or the range is empty (3007).
int ChangeInfoBlkSerialNumber(uint8_t form, uint8_t* page, plat::RecursiveLock* serialLock,
                              const std::string& parameterPath, const std::string& serialPath,
                              const uint8_t* rdPage, uint8_t boundsFlag, uint16_t* errCode);

// The middle of the serial: customer code, year, month, day, PC number and four characters of
// the network address (12 characters; 16 with the prefix value in front when it is not 0).
// No terminator. 0; 1 no output; 16 the clock is before 2007.
int MakeSerialDateCode(uint16_t prefix, uint16_t customerCode, uint32_t pcNumber, char* out);
