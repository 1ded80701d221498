// The content settings of the LUN under test: the parameter file's public or private image,
// folder, volume label, file system and capacity limits.
#pragma once

class COnStart_A;

enum class LunSettings { kPublic, kPrivate };

void FillLunSettings(COnStart_A& sequencer, LunSettings which);
void EmptyLunSettings(COnStart_A& sequencer);
