// Cluster sizes in sectors: the parameter file's setting, and the default of a drive's flash.
#pragma once

#include <cstdint>
#include <string>

// "Cluster Size" of the parameter file: n (or n KB when a 'k' follows the digits) rounded up to
// a power of two, at most 128; 0 keeps the flash's default.
int32_t ClusterSizeSetting(uint32_t number, const std::string& text);

// The default cluster of the flash that info byte 396 of the information block describes.
int32_t DefaultClusterSize(const uint8_t* infoPage);
