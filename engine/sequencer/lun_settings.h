// The content settings of the LUN under test: the parameter file's public or private image,
// folder, volume label, file system and capacity limits.
#pragma once

#include <cstdint>

#include "records/globals.h"

class COnStart_A;

enum class LunSettings { kPublic, kPrivate };

// Either sequencer; fileSystem is the file-system setting of the row, which each sequencer keeps
// in its own way.
template <typename Sequencer>
void FillLunSettings(Sequencer& s, LunSettings which, uint8_t fileSystem) {
    const TParameterData& p = ParameterData;
    const bool pub = which == LunSettings::kPublic;
    s.LunImage = pub ? p.SourceImage : p.SourceImage2;
    s.LunFolder = pub ? p.SourceFolder : p.PrivacyFolder;
    s.LunVolumeLabel = pub ? p.VolumeLabel : p.PrivacyVolumeLabel;
    s.LunFileSystem = fileSystem;
    s.LunMinCapacity = pub ? s.MinCapacityLun0 : s.MinCapacityLun1;
    s.LunMaxCapacity = pub ? s.MaxCapacityLun0 : s.MaxCapacityLun1;
}

void FillLunSettings(COnStart_A& sequencer, LunSettings which);
void EmptyLunSettings(COnStart_A& sequencer);
