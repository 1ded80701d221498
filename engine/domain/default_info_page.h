// The "INFO" page a domain drive's information write starts from: USB descriptors, inquiry
// texts and the controller's fixed settings, with the build's default identity.
#pragma once

#include <array>
#include <cstdint>

extern const std::array<uint8_t, 512> DefaultDomainInfoPage;
