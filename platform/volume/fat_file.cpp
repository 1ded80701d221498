#include <algorithm>
#include <cstring>

#include "platform/volume/volume.h"

namespace plat::volume {

FatFile::FatFile(FatView& view, uint32_t firstCluster, uint64_t size)
    : view_(view),
      cluster_(firstCluster),
      size_(size),
      clusterData_(size_t(view.info_.sectorsPerCluster) * view.info_.bytesPerSector) {}

uint32_t FatFile::read(uint8_t* buffer, uint32_t bytes) {
    uint32_t done = 0;
    const size_t clusterBytes = clusterData_.size();
    while (done < bytes && position_ < size_) {
        const size_t inCluster = size_t(position_ % clusterBytes);
        // The next cluster once this one is used up; never past the end of the chain.
        if (inCluster == 0 && position_ != 0 && loaded_) {
            cluster_ = view_.nextCluster(cluster_);
            loaded_ = false;
        }
        if (!loaded_) {
            if (view_.isEndOfChain(cluster_) || !view_.readCluster(cluster_, clusterData_.data())) break;
            loaded_ = true;
        }
        const uint64_t left = std::min<uint64_t>(size_ - position_, clusterBytes - inCluster);
        const uint32_t take = uint32_t(std::min<uint64_t>(left, bytes - done));
        std::memcpy(buffer + done, clusterData_.data() + inCluster, take);
        done += take;
        position_ += take;
    }
    return done;
}

}  // namespace plat::volume
