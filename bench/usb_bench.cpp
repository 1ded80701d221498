// One scan of the USB enumerator over a sysfs tree of sixteen drives (a root hub of four ports,
// a four-port hub on each, a single-LUN mass-storage device on every hub port), in both search
// modes: mode 0 reads the hubs and descriptors, mode 1 also the device tree and the registry's
// letter map.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "device/usb_tree/usb_device_tree.h"
#include "platform/registry/storage_keys/storage_keys.h"
#include "platform/storage/sg/letters.h"
#include "platform/usb/sysfs_host.h"
#include "tests/device/support/fake_backend.h"
#include "tests/support/fake_usb_sysfs.h"

namespace {

namespace st = plat::storage;

void addDrive(fake::Backend& backend, char letter, const std::string& portPath) {
    st::Identity& id = backend.letter(letter).identity;
    id.letter = letter;
    id.serial = "SN" + portPath;
    id.deviceId = id.serial;
    id.driveType = st::kDriveRemovable;
    id.mediaType = st::kMediaRemovable;
    id.busType = st::kBusUsb;
    id.vendor = "TRX     ";
    id.product = "Flash Disk      ";
    id.revision = "1.00";
}

void BM_ScanSixteenDrives(benchmark::State& state) {
    fakeusb::Sysfs sysfs;
    auto backend = std::make_unique<fake::Backend>();
    sysfs.controller(1, 4);
    char letter = 'D';
    for (int hub = 1; hub <= 4; ++hub) {
        const std::string hubPath = "1-" + std::to_string(hub);
        sysfs.hub(hubPath, 4);
        for (int port = 1; port <= 4; ++port) {
            const std::string path = hubPath + "." + std::to_string(port);
            sysfs.massStorage(path, "SN" + path, {{0, 0, std::string("sd") + char('a' + letter - 'D')}}, letter);
            addDrive(*backend, letter++, path);
        }
    }
    st::installBackend(std::move(backend));
    plat::registry::installStorageKeys();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(sysfs.root());
    plat::usb::SysfsHost host(sysfs.devices());
    std::size_t records = 0;
    for (auto _ : state) {
        CUsbDeviceTree tree(host);
        tree.SearchMode = static_cast<uint8_t>(state.range(0));
        tree.ScanHostControllers();
        records = tree.Records.size();
        std::filesystem::remove(sysfs.root() / "log.txt");
    }
    state.counters["records"] = static_cast<double>(records);
    std::filesystem::current_path(previous);
    st::installBackend(nullptr);
}
BENCHMARK(BM_ScanSixteenDrives)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
