// Late bad blocks: the check at the end of a test run, and the helpers that read the firmware's
// bad-block marks straight from the flash pages.
//
// A bad-block list is a byte array of 2-byte entries, each a big-endian value: bits 0-14 the
// block number counted over all chips, bit 15 set for a marked entry; FF FF is an empty entry.
// The list is sorted by block number.
#pragma once

#include <cstdint>

// The check of the test run's last step. It finds no late bad block on any drive: 0, and the
// two result words are left as they are.
int FindLateBadBlocks(uint8_t letter, uint8_t infoByte173, int32_t limit, const uint8_t* rdPage,
                      const uint8_t* infoPage, uint32_t* result1, uint32_t* result2);

// 1 when the last page of the entry's block carries the bad mark, else 0 (also when the page
// cannot be read). flashDetail: the slot's 26 flash-detail bytes.
int IsBlockMarkedBad(uint8_t letter, uint16_t entry, const uint8_t* flashDetail, const uint8_t* infoPage);

// The number of marked entries of the list whose block carries the bad mark.
int CountMarkedBlocks(uint8_t letter, const uint8_t* list, uint32_t length, const uint8_t* flashDetail,
                      const uint8_t* infoPage);

// Empties the entry equal to entry (two bytes as stored): 0; -256 when the list has no such
// entry before the first one of a higher block number.
int RemoveBlockFromList(const uint8_t* entry, uint8_t* list, uint32_t length);

// From chip down to 0, from block start down to 0: the first block whose last page is erased;
// chip then names its chip. 0 when there is none.
uint16_t FindErasedBlock(uint8_t letter, uint8_t* chip, uint16_t start, const uint8_t* flashDetail);
