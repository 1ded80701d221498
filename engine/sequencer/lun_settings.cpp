#include "engine/sequencer/lun_settings.h"

#include "records/globals.h"
#include "engine/sequencer/on_start_a.h"

void FillLunSettings(COnStart_A& s, LunSettings which) {
    const TParameterData& p = ParameterData;
    const bool pub = which == LunSettings::kPublic;
    s.LunImage = pub ? p.SourceImage : p.SourceImage2;
    s.LunFolder = pub ? p.SourceFolder : p.PrivacyFolder;
    s.LunVolumeLabel = pub ? p.VolumeLabel : p.PrivacyVolumeLabel;
    s.LunFileSystem = pub ? p.FileSystem1 : p.FileSystem2;
    s.LunMinCapacity = pub ? s.MinCapacityLun0 : s.MinCapacityLun1;
    s.LunMaxCapacity = pub ? s.MaxCapacityLun0 : s.MaxCapacityLun1;
}

void EmptyLunSettings(COnStart_A& s) {
    s.LunImage.clear();
    s.LunFolder.clear();
    s.LunVolumeLabel.clear();
    s.LunFileSystem = 0;
    s.LunMinCapacity = s.LunMaxCapacity = 0;
}
