// The view and the root-folder files of a drive letter: sectors read with READ(10) and written
// with WRITE(10) through the backend's handle.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/storage/storage.h"
#include "platform/volume/kept_fat.h"
#include "platform/volume/root_files.h"
#include "platform/volume/volume.h"

namespace plat::volume {

namespace {

// Presents a drive as 512-byte sectors, whatever its block length. start must succeed before the
// first read or write, as it learns the block length that both calculate with.
class LetterStore : public SectorStore {
public:
    LetterStore(char letter, std::unique_ptr<storage::Handle> handle) : letter_(letter), handle_(std::move(handle)) {}

    bool start() {
        // READ CAPACITY(10) answers with the last block's address in bytes 0 to 3 and the block
        // length in bytes 4 to 7, high byte first.
        uint8_t cdb[10] = {0x25};
        uint8_t answer[8] = {};
        storage::Reply reply = handle_->execute({cdb, 10, storage::kDataIn, answer, 8, 10});
        if (reply.transportError != 0 || reply.status != 0) return false;
        blockLength_ = uint32_t(answer[4]) << 24 | uint32_t(answer[5]) << 16 | uint32_t(answer[6]) << 8 | answer[7];
        // A multiple of 512 keeps scale a whole number, and the upper limit means that at least
        // one block fits into a command.
        return blockLength_ >= 512 && blockLength_ % 512 == 0 && blockLength_ <= storage::kMaxTransfer;
    }

    // Whole blocks are read straight into the caller's buffer; only a block that the range cuts
    // (2048-byte blocks) goes through a piece buffer.
    bool read(uint64_t sector, uint32_t count, uint8_t* buffer) override {
        const uint32_t scale = blockLength_ / 512;
        const uint32_t blocksPerCommand = storage::kMaxTransfer / blockLength_;
        while (count > 0) {
            const uint64_t block = sector / scale;
            const uint32_t skip = uint32_t(sector % scale);
            // With 2048-byte blocks, reading 2 sectors from sector 5 gives block 1 and skip 1,
            // then blocks = (1 + 2 + 3) / 4 = 1 and take = 2. That cuts the block, so the bytes
            // are copied out of the piece buffer from offset 512.
            const uint32_t blocks = std::min<uint64_t>(blocksPerCommand, (skip + count + scale - 1) / scale);
            const uint32_t take = std::min(count, blocks * scale - skip);
            if (take == blocks * scale) {
                if (!readBlocks(block, blocks, buffer)) return false;
            } else {
                piece_.resize(storage::kMaxTransfer);
                if (!readBlocks(block, blocks, piece_.data())) return false;
                std::memcpy(buffer, piece_.data() + size_t(skip) * 512, size_t(take) * 512);
            }
            buffer += size_t(take) * 512;
            sector += take;
            count -= take;
        }
        return true;
    }

    // Whole blocks only: a drive of longer blocks takes no write that cuts one.
    bool write(uint64_t sector, uint32_t count, const uint8_t* buffer) override {
        const uint32_t scale = blockLength_ / 512;
        // With 2048-byte blocks both the first sector and the count must be multiples of 4.
        if (sector % scale != 0 || count % scale != 0) return false;
        // The kept FAT is dropped before the first command, so a write that fails halfway leaves
        // no outdated table for the next view.
        KeptFats::forget(letter_);
        const uint32_t blocksPerCommand = storage::kMaxTransfer / blockLength_;
        for (uint64_t block = sector / scale, left = count / scale; left > 0;) {
            const uint32_t blocks = uint32_t(std::min<uint64_t>(blocksPerCommand, left));
            // transfer has one pointer type for both directions, hence the cast; here the buffer
            // is the data sent to the drive.
            if (!transfer(0x2A, storage::kDataOut, block, blocks, const_cast<uint8_t*>(buffer))) return false;
            buffer += size_t(blocks) * blockLength_;
            block += blocks;
            left -= blocks;
        }
        return true;
    }

private:
    bool readBlocks(uint64_t block, uint32_t blocks, uint8_t* into) {
        return transfer(0x28, storage::kDataIn, block, blocks, into);
    }
    bool transfer(uint8_t opcode, int direction, uint64_t block, uint32_t blocks, uint8_t* data) {
        // The ten-byte commands have room for a 32-bit block address, so a higher block fails
        // instead of wrapping round to a low one.
        if (block > 0xFFFFFFFFull) return false;
        // The address goes into bytes 2 to 5 and the block count into bytes 7 and 8, high byte
        // first.
        const uint8_t cdb[10] = {opcode,         0, uint8_t(block >> 24), uint8_t(block >> 16), uint8_t(block >> 8),
                                 uint8_t(block), 0, uint8_t(blocks >> 8), uint8_t(blocks),      0};
        storage::Reply reply = handle_->execute({cdb, 10, direction, data, blocks * blockLength_, 10});
        // A transfer shorter than asked counts as a failure even with good status, so callers
        // never take a partly filled buffer for data.
        return reply.transportError == 0 && reply.status == 0 && reply.transferred == blocks * blockLength_;
    }

    char letter_;
    std::unique_ptr<storage::Handle> handle_;
    uint32_t blockLength_ = 512;
    // Filled by reads that cut a block, and kept between calls to save allocating it anew.
    std::vector<uint8_t> piece_;
};

// "X:\rest" -> 'X' and "rest"; false for texts that are no drive path.
bool splitDrivePath(const std::string& path, char& letter, std::string& rest) {
    if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0]))) return false;
    letter = char(std::toupper(static_cast<unsigned char>(path[0])));
    // The backslash after the colon stays in rest; FatView drops empty path parts, so "X:" and
    // "X:\" both mean the root.
    rest = path.substr(2);
    return true;
}

// Gives a store that has already been started, or nullptr when the letter is not valid, the drive
// does not open or its capacity request fails.
std::shared_ptr<LetterStore> storeOf(char letter) {
    letter = char(std::toupper(static_cast<unsigned char>(letter)));
    if (!storage::isLetter(letter)) return nullptr;
    auto handle = storage::backend().openLetter(letter);
    if (!handle) return nullptr;
    auto store = std::make_shared<LetterStore>(letter, std::move(handle));
    if (!store->start()) return nullptr;
    return store;
}

}  // namespace

std::unique_ptr<FatView> openLetter(char letter) {
    auto store = storeOf(letter);
    // Without a KeptFats on this thread keptFatOf gives nullptr, and the FAT is read from the
    // drive for this view.
    return store ? FatView::open(store, keptFatOf(letter)) : nullptr;
}

std::unique_ptr<RootFolderFiles> openRootFolderFiles(char letter) {
    auto store = storeOf(letter);
    return store ? RootFolderFiles::open(store) : nullptr;
}

// Like the three functions below, this opens a view for the one call and returns a result that
// does not need it afterwards. A caller with several questions can hold a KeptFats meanwhile, so
// that an unchanged volume's FAT is not read each time.
std::optional<VolumeInfo> volumeInformation(char letter) {
    auto view = openLetter(letter);
    if (!view) return std::nullopt;
    return view->info();
}

std::optional<std::vector<DirectoryEntry>> listFolder(const std::string& drivePath) {
    char letter;
    std::string rest;
    if (!splitDrivePath(drivePath, letter, rest)) return std::nullopt;
    auto view = openLetter(letter);
    if (!view) return std::nullopt;
    // nullopt also comes back when the path names a file; an empty folder gives an empty list.
    return view->list(rest);
}

std::optional<DirectoryEntry> findEntry(const std::string& drivePath) {
    char letter;
    std::string rest;
    if (!splitDrivePath(drivePath, letter, rest)) return std::nullopt;
    auto view = openLetter(letter);
    if (!view) return std::nullopt;
    // For the root this gives the made-up folder entry of FatView::find, which has no name.
    return view->find(rest);
}

std::optional<std::vector<uint8_t>> readFile(const std::string& drivePath) {
    char letter;
    std::string rest;
    if (!splitDrivePath(drivePath, letter, rest)) return std::nullopt;
    auto view = openLetter(letter);
    if (!view) return std::nullopt;
    // The whole file is held in memory; openFile on a view reads one piece by piece.
    return view->readFile(rest);
}

}  // namespace plat::volume
