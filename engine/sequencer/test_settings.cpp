/*
 * Fills a slot's test settings from the parameter file, with a fallback for each key that is left
 * out. The base LoadTestSettings reads the common settings; the COnStart_A version runs it first
 * and then adds its disk, fingerprint and LED settings. QcFlag must be set before the call,
 * because it decides whether the QC repeat count is read.
 */
#include <string>

#include "output/text_file_writer.h"
#include "records/globals.h"
#include "engine/sequencer/cluster_size.h"
#include "engine/sequencer/on_start_a.h"
#include "platform/ini/ini.h"

namespace {

// Fallback for keys where 0 is a real setting, so that a missing key can be told from one set to
// 0.
constexpr uint32_t kAbsent = 0xCAFE;

uint32_t readNumber(const char* section, const char* key, int64_t fallback) {
    return plat::ini::readInt(ParameterData.ParameterFilePath, section, key, fallback);
}

}  // namespace

void CSequencerSlot::LoadTestSettings() {
    Writer->Enabled = readNumber("Misc", "Make Report", 1) != 0;
    if (QcFlag) {
        auto times = static_cast<int32_t>(readNumber("Configuration", "QC read/write times", 0));
        // Caps the count from above: 250 becomes 100.
        QcReadWriteTimes = times > 100 ? 100 : times;
    } else {
        QcReadWriteTimes = 0;
    }
    uint32_t cluster = readNumber("Configuration", "Cluster Size", 0);
    // The key is read again as text only when its number is not 0. A ClusterSize still 0 in
    // TestInit is replaced there by DefaultClusterSize, unless QCBuild is set.
    ClusterSize = ClusterSizeSetting(
        cluster, cluster ? plat::ini::readString(ParameterData.ParameterFilePath, "Configuration", "Cluster Size", "", 512) : "");
    MbrOption = static_cast<int32_t>(readNumber("Configuration", "MBR", 0));
    ActivatePartition = static_cast<int32_t>(readNumber("Configuration", "activate partition", 0));
    BsVolumeLabel = static_cast<int32_t>(readNumber("Configuration", "BS volume label", 1));
    CheckLateBadBlock = readNumber("Misc", "Check Late Bad Block", 0) != 0 ? 1 : 0;
    LateBadBlockLimit = static_cast<int32_t>(readNumber("Misc", "Later Bad Block Limit", 0));
    MinCapacityLun0 = readNumber("Configuration", "Minimum capacity of LUN 0", 0);
    MaxCapacityLun0 = readNumber("Configuration", "Maximum capacity of LUN 0", 0);
    MinCapacityLun1 = readNumber("Configuration", "Minimum capacity of LUN 1", 0);
    MaxCapacityLun1 = readNumber("Configuration", "Maximum capacity of LUN 1", 0);
}

void COnStart_A::LoadTestSettings() {
    CSequencerSlot::LoadTestSettings();
    PublicHardDisk = static_cast<uint8_t>(readNumber("Configuration", "SetPublicHardDisk", 0));
    SecureHardDisk = static_cast<uint8_t>(readNumber("Configuration", "SetSecureHardDisk", 0));
    uint32_t finger = readNumber("Configuration", "FingerPrint Sensor", kAbsent);
    // With 255, CheckFingerPrintSetting returns 0 without checking anything.
    FingerPrintSensor = finger == kAbsent ? 255 : static_cast<int32_t>(finger);
    uint32_t sparkling = readNumber("Extra", "Sparkling LED", kAbsent);
    SparklingLed = sparkling == kAbsent ? 0xFF : static_cast<uint8_t>(sparkling);
    uint32_t idle = readNumber("Extra", "Idle On LED", kAbsent);
    IdleOnLed = idle == kAbsent ? 0xFF : static_cast<uint8_t>(idle);
}
