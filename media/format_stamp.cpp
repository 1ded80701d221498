/*
 * Fills a 64-byte stamp with three zero-terminated texts: version, customer code and a fixed date
 * at offset 0, the local date at 32 and the local time at 48.
 */
#include <cstdio>
#include <cstring>

#include "records/build_info.h"
#include "media/fat_format.h"
#include "platform/sys/clock.h"

int MakeFormatStamp(uint8_t* stamp) {
    if (stamp == nullptr) return 1;
    std::memset(stamp, 0, 64);
    const TBuildInfo build;
    char* text = reinterpret_cast<char*>(stamp);
    std::snprintf(text, 32, "%X.%02X.%02X %02X %04d-%02d-%02d", 1u, 4u, unsigned(build.VersionPatch),
                  unsigned(build.CustomerCode), 2009, 12, 31);
    const plat::LocalTime now = plat::clock().localTime();
    // Keeps each field two digits wide, so 2024 becomes 24 and eight characters plus the
    // terminator fit the 9 bytes given.
    auto two = [](int value) { return unsigned(value) % 100; };
    std::snprintf(text + 32, 9, "%02u/%02u/%02u", two(now.month), two(now.day), two(now.year));
    std::snprintf(text + 48, 9, "%02u:%02u:%02u", two(now.hour), two(now.minute), two(now.second));
    return 0;
}
