/*
 * Resets a layout to no domains; the constructor calls it too, so its 0xFF ids replace the
 * header's zeros.
 */
#include "records/domain_layout.h"

#include <algorithm>

void TDomainLayout::Init() {
    Lead = 0;
    Mode = 0;
    DomainCount = 0;
    std::ranges::fill(DomainKinds, 0);
    std::ranges::fill(DomainIds, 0xFF);
    std::ranges::fill(DomainSectors, 0u);
    std::ranges::fill(Trailer, 0);
}
