/* The three entry points of the flash-timing library, as the program binds them by name.
 * C linkage and fixed-width types only, so that any library built to this header can stand in.
 * Every entry point is reentrant: it keeps no state and writes only into the caller's buffers. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The one file name the program loads, from its own folder. */
#define QUARTZ_LUT_FILE_NAME "libQUARTZ_LUT.so"

#define QUARTZ_LUT_REQUEST_SIZE 1024 /* the request buffer of DllGetTiming */
#define QUARTZ_LUT_RECORD_SIZE 159   /* the timing record it leaves at the buffer's start */
#define QUARTZ_LUT_LAYOUT_WORDS 16   /* the layout words DoPreformat fills */
#define QUARTZ_LUT_ID_BLOCK_SIZE 538 /* 512 data bytes and 26 spare bytes */

/* Looks up the timing record of a flash part. request holds QUARTZ_LUT_REQUEST_SIZE bytes; its
 * byte 0 is the request form ('9' first, '7' for the second try). 0 when a record was found and
 * written as the first QUARTZ_LUT_RECORD_SIZE bytes of request; any other value: none. */
typedef int32_t (*DllGetTimingFunction)(uint8_t flashParameter, uint8_t maker, uint16_t customerCode,
                                        uint32_t flashIdLow, uint32_t flashIdHigh, uint8_t* request);

/* Fills the QUARTZ_LUT_LAYOUT_WORDS preformat layout words. The caller reads only layout,
 * *errCode and *altResultColours; firmwareInfo0..2 carry the slot's nine firmware-information
 * bytes little-endian (the last word holds only byte 8); buffer512 is a zeroed scratch buffer. */
typedef int32_t (*DoPreformatFunction)(
    uint8_t driveLetter, uint16_t customerCode, const uint8_t* rdPage, const uint8_t* infoPage,
    uint32_t* altResultColours, uint32_t one, uint32_t flashCount, uint32_t subCode, uint32_t onePlane,
    uint32_t sequencerKind, uint32_t maker, const char* parameterFilePath, uint32_t targetCapacityMB,
    uint16_t* errCode, uint16_t controllerCode, uint32_t geometryTag /* 'C' or 'V' */, uint16_t* layout,
    uint32_t firmwareInfo0, uint32_t firmwareInfo1, uint32_t firmwareInfo2, uint32_t reserved,
    uint8_t* buffer512);

/* Builds the ID-block page for the ISP burner into out (QUARTZ_LUT_ID_BLOCK_SIZE bytes). 0 when a
 * complete page was written; any other value: no page. */
typedef int32_t (*DllGetIDBlockFunction)(uint8_t maker, const uint8_t* flashId, const uint8_t* infoBytes,
                                         uint16_t controllerCode, uint8_t* out);

#ifdef __cplusplus
}
#endif
