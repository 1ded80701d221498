#include <algorithm>
#include <cstring>

#include "platform/volume/volume.h"

namespace plat::volume {

FatFile::FatFile(FatView& view, uint32_t firstCluster, uint64_t size)
    : view_(view),
      cluster_(firstCluster),
      size_(size),
      clusterData_(size_t(view.info_.sectorsPerCluster) * view.info_.bytesPerSector) {}

// At a cluster boundary cluster_ is the next cluster to read; inside a cluster clusterData_
// holds the current one and cluster_ already names its successor. The successor is looked up
// only once a cluster was read, so a chain that ends early is never followed past its end.
uint32_t FatFile::read(uint8_t* buffer, uint32_t bytes) {
    uint32_t done = 0;
    const size_t clusterBytes = clusterData_.size();
    while (done < bytes && position_ < size_) {
        const size_t inCluster = size_t(position_ % clusterBytes);
        const uint64_t wanted = std::min<uint64_t>(size_ - position_, bytes - done);
        if (inCluster == 0) {
            if (view_.isEndOfChain(cluster_)) break;
            if (wanted >= clusterBytes) {
                // Whole clusters go straight into the caller's buffer, a run of consecutive ones
                // in one read.
                const uint32_t run = view_.runLength(cluster_, wanted / clusterBytes);
                if (!view_.readClusters(cluster_, run, buffer + done)) break;
                cluster_ = view_.nextCluster(cluster_ + run - 1);
                done += uint32_t(run * clusterBytes);
                position_ += run * clusterBytes;
                continue;
            }
            if (!view_.readClusters(cluster_, 1, clusterData_.data())) break;
            cluster_ = view_.nextCluster(cluster_);
        }
        const uint32_t take = uint32_t(std::min<uint64_t>(wanted, clusterBytes - inCluster));
        std::memcpy(buffer + done, clusterData_.data() + inCluster, take);
        done += take;
        position_ += take;
    }
    return done;
}

}  // namespace plat::volume
