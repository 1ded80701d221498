/*
 * Loads the sequencer's LUN content settings from the parameter file, with the file system that
 * belongs to the chosen LUN, or empties them.
 */
#include "engine/sequencer/lun_settings.h"

#include "engine/sequencer/on_start_a.h"

void FillLunSettings(COnStart_A& s, LunSettings which) {
    const TParameterData& p = ParameterData;
    FillLunSettings(s, which, which == LunSettings::kPublic ? p.FileSystem1 : p.FileSystem2);
}

void EmptyLunSettings(COnStart_A& s) {
    s.LunImage.clear();
    s.LunFolder.clear();
    s.LunVolumeLabel.clear();
    s.LunFileSystem = 0;
    s.LunMinCapacity = s.LunMaxCapacity = 0;
}
