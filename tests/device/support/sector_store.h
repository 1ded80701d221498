// A drive that keeps the sectors written to it, for transfer tests: both transfer forms address
// the same store; flipOnRead corrupts one byte of every read-back.
#pragma once

#include <cstring>
#include <map>
#include <vector>

#include "device/byte_order.h"
#include "tests/device/support/fake_backend.h"

namespace fake {

struct SectorStore {
    std::map<uint32_t, std::vector<uint8_t>> sectors;
    bool flipOnRead = false;

    Answer operator()(const plat::storage::Command& c) {
        uint32_t lba = big32(c.cdb + 2);
        uint32_t count = (c.cdb[7] << 8) | c.cdb[8];
        auto* data = static_cast<uint8_t*>(c.buffer);
        for (uint32_t i = 0; i < count; ++i) {
            std::vector<uint8_t>& sector = sectors[lba + i];
            sector.resize(512);
            if (c.direction == plat::storage::kDataOut)
                std::memcpy(sector.data(), data + i * 512, 512);
        }
        Answer answer = Answer::good();
        if (c.direction == plat::storage::kDataIn) {
            for (uint32_t i = 0; i < count; ++i)
                answer.data.insert(answer.data.end(), sectors[lba + i].begin(), sectors[lba + i].end());
            if (flipOnRead && !answer.data.empty()) answer.data[answer.data.size() / 2] ^= 0x01;
        }
        return answer;
    }
};

}  // namespace fake
