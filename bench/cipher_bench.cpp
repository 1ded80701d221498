// The file cipher and the volume's file writer against others doing the same work: the cipher's
// buffer operation with a 16-byte key against the crypto library's own AES modes over the same
// 64 MB; the 24- and 32-byte-block Rijndael in every mode; the root-folder writer putting a
// 256 MB file into a 1 GiB FAT32 image against mcopy of the same file into a copy of the image.
// The script beside this file prints the ratios and speeds.
#include <benchmark/benchmark.h>
#include <crypto++/aes.h>
#include <crypto++/modes.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "media/aes/aes_file_cipher.h"
#include "platform/volume/root_files.h"
#include "tests/platform/volume/image_store.h"

namespace {

constexpr size_t kBufferBytes = 64u << 20;
constexpr uint64_t kFileBytes = 256ull << 20;
// 1,073,741,824 bytes in 512-byte sectors make 2,097,152 sectors.
constexpr uint64_t kImageSectors = (1ull << 30) / 512;

std::vector<uint8_t> randomBuffer(size_t bytes) {
    // The fixed seed gives the same bytes on every run, so results can be compared between runs.
    std::mt19937 random(108);
    std::vector<uint8_t> data(bytes);
    for (auto& b : data) b = uint8_t(random());
    return data;
}

// Filled on the first call and then shared. The benchmarks call it once before their loops so that
// the filling is not timed.
const std::vector<uint8_t>& buffer() {
    static const std::vector<uint8_t> data = randomBuffer(kBufferBytes);
    return data;
}

const char* modeName(int mode) { return mode == kAesModeCbc ? "CBC" : mode == kAesModeCfb ? "CFB" : "ECB"; }

void BM_FileCipherBuffer16(benchmark::State& state) {
    const int mode = int(state.range(0));
    CAesFileCipher cipher;
    cipher.Mode = uint8_t(mode);
    // The product wraps to a byte: the key runs 1, 18, 35 up to 239, and the last value, 256,
    // becomes 0. The library run builds the same key.
    for (int i = 0; i < 16; ++i) cipher.Key[i] = uint8_t(i * 17 + 1);
    // An error reported before the loop makes the loop run no iterations.
    if (cipher.SetKey() != 0) state.SkipWithError("SetKey");
    // Filling the output with ones touches its pages before timing starts, so the first iteration
    // does not pay for them.
    std::vector<uint8_t> out(kBufferBytes, 1);
    buffer();
    for (auto _ : state) benchmark::DoNotOptimize(cipher.EncryptBuffer(uint32_t(kBufferBytes), buffer().data(), out.data()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBufferBytes));
    state.SetLabel(modeName(mode));
}
BENCHMARK(BM_FileCipherBuffer16)->Arg(kAesModeEcb)->Arg(kAesModeCbc)->Arg(kAesModeCfb)->Unit(benchmark::kMillisecond);

// The mode is a type here, so both branches below must compile for each of them, and chained picks
// one at run time. ECB has no initialization vector and takes the plain SetKey.
template <class Mode>
void libraryRun(benchmark::State& state, bool chained) {
    uint8_t key[16], iv[16] = {};
    for (int i = 0; i < 16; ++i) key[i] = uint8_t(i * 17 + 1);
    Mode encryption;
    std::vector<uint8_t> out(kBufferBytes, 1);
    buffer();
    for (auto _ : state) {
        // Keying inside the loop restarts the chain, so each pass encrypts the same input from the
        // same state. Its cost is timed but tiny beside 64 MB.
        if (chained)
            encryption.SetKeyWithIV(key, sizeof key, iv);
        else
            encryption.SetKey(key, sizeof key);
        encryption.ProcessData(out.data(), buffer().data(), kBufferBytes);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBufferBytes));
}

void BM_LibraryAes(benchmark::State& state) {
    const int mode = int(state.range(0));
    if (mode == kAesModeCbc)
        libraryRun<CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption>(state, true);
    else if (mode == kAesModeCfb)
        libraryRun<CryptoPP::CFB_Mode<CryptoPP::AES>::Encryption>(state, true);
    else
        libraryRun<CryptoPP::ECB_Mode<CryptoPP::AES>::Encryption>(state, false);
    state.SetLabel(modeName(mode));
}
// The same modes in the same order as the file cipher's benchmark, so each result has its
// counterpart.
BENCHMARK(BM_LibraryAes)->Arg(kAesModeEcb)->Arg(kAesModeCbc)->Arg(kAesModeCfb)->Unit(benchmark::kMillisecond);

// Our own Rijndael: block (and key) length, mode.
void BM_Rijndael(benchmark::State& state) {
    const int length = int(state.range(0)), mode = int(state.range(1));
    // Sized for the longest key; a length of 24 uses the first 24 bytes.
    uint8_t key[32];
    for (int i = 0; i < 32; ++i) key[i] = uint8_t(i * 13 + 7);
    CAesBlockCipher cipher;
    cipher.MakeKey(key, nullptr, length, length);
    // A quarter of the buffer, cut to whole blocks: 16,777,216 bytes stay as they are for 32-byte
    // blocks, but become 699,050 * 24 = 16,777,200 for 24-byte ones.
    const uint32_t bytes = uint32_t(kBufferBytes / 4 / size_t(length) * size_t(length));
    std::vector<uint8_t> out(bytes, 1);
    buffer();
    for (auto _ : state) cipher.Encrypt(buffer().data(), out.data(), bytes, mode);
    // Counts the trimmed length, not the buffer's, so the speed matches the bytes really
    // encrypted.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.SetLabel(std::to_string(length) + "-byte block " + modeName(mode));
}
// Two lengths times three modes give six runs.
BENCHMARK(BM_Rijndael)
    ->ArgsProduct({{24, 32}, {kAesModeEcb, kAesModeCbc, kAesModeCfb}})
    ->Unit(benchmark::kMillisecond);

std::string folder() {
    const char* chosen = std::getenv("TXK_BENCH_FOLDER");
    // A variable that is set but empty counts as unset, which keeps the images out of the file
    // system's root.
    return chosen && *chosen ? chosen : (std::filesystem::temp_directory_path() / "txk-bench-cipher").string();
}

// A fresh 1 GiB FAT32 image (sparse) of the name, made by mkfs.fat.
bool freshImage(const std::string& image) {
    std::filesystem::create_directories(folder());
    {
        // The unnamed stream closes at once, leaving an empty file. Truncating first matters:
        // resizing an old image of the same size would keep its contents.
        std::ofstream(image, std::ios::binary | std::ios::trunc);
    }
    std::filesystem::resize_file(image, kImageSectors * 512);
    // The quotes let the folder's path contain spaces; only an exit status of zero counts as
    // success.
    return std::system(("mkfs.fat -F 32 -n BENCH '" + image + "' >/dev/null").c_str()) == 0;
}

const std::vector<uint8_t>& fileData() {
    static const std::vector<uint8_t> data = randomBuffer(size_t(kFileBytes));
    return data;
}

void BM_RootFileWrite256M(benchmark::State& state) {
    const std::string image = folder() + "/ours.img";
    if (!freshImage(image)) state.SkipWithError("mkfs.fat");
    auto files = plat::volume::RootFolderFiles::open(std::make_shared<ImageStore>(image));
    if (!files) state.SkipWithError("open");
    // Builds the 256 MB source before the loop, outside the timing.
    fileData();
    for (auto _ : state) {
        if (!files->writeFile("BIG.BIN", fileData().data(), fileData().size())) state.SkipWithError("write");
        // Deleting with the clock stopped lets each iteration write the file anew into an image
        // that has room for it.
        state.PauseTiming();
        files->deleteFile("BIG.BIN");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
// Wall-clock time, as for mcopy, so that waiting for storage counts on both sides.
BENCHMARK(BM_RootFileWrite256M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Mcopy256M(benchmark::State& state) {
    const std::string image = folder() + "/mcopy.img", source = folder() + "/BIG.BIN";
    if (!freshImage(image)) state.SkipWithError("mkfs.fat");
    // The temporary stream is flushed and closed at the end of this statement, so mcopy finds the
    // complete file.
    std::ofstream(source, std::ios::binary)
        .write(reinterpret_cast<const char*>(fileData().data()), std::streamsize(fileData().size()));
    // -o overwrites without asking, which would otherwise stall an unattended run; "::" names the
    // image given by -i.
    const std::string copy = "mcopy -o -i '" + image + "' '" + source + "' ::/BIG.BIN";
    const std::string remove = "mdel -i '" + image + "' ::/BIG.BIN";
    for (auto _ : state) {
        // The time includes starting the shell and mcopy, not just the copying.
        if (std::system(copy.c_str()) != 0) state.SkipWithError("mcopy");
        state.PauseTiming();
        if (std::system(remove.c_str()) != 0) state.SkipWithError("mdel");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
// The work happens in a child process, whose processor time is not counted as this one's, so only
// real time measures it.
BENCHMARK(BM_Mcopy256M)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
