// Partition layout of a device as domains (kind, id and size of each).
#pragma once

#include <cstdint>

struct TDomainLayout {
    uint8_t Lead = 0;
    uint8_t Mode = 0;
    uint8_t DomainCount = 0;
    uint8_t DomainKinds[8] = {};
    uint8_t DomainIds[8] = {};
    uint32_t DomainSectors[8] = {};
    uint8_t Trailer[8] = {};

    TDomainLayout() { Init(); }
    // Everything 0, every domain id 0xFF (none).
    void Init();
};
