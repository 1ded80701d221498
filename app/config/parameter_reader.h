// The parameter-file reader: a reader checks every key it knows and keeps the accepted values as
// texts, a converter turns the texts into TParameterData. Results are 0, or the index of the
// refused key's label in ParameterErrorLabels (or one of the converters' codes).
#pragma once

#include <cstdint>
#include <string>

#include "app/config/parameter_strings.h"
#include "records/parameter_data.h"

// Type 1 fills data->TestOptions, type 2 data->DomainLayout instead; qcFlag 0 reads a production
// file, any other value a QC file. 1: no record, empty path or type above 2; a reader's code;
// the converter's code; 2: the timing library cannot be bound.
uint8_t ReadParameterFile(uint8_t type, uint8_t qcFlag, TParameterData* data, const std::string& path);

// 0, or the code of the first refused key.
uint8_t ReadMPParameters(const std::string& path, TParameterStrings& strings);
uint8_t ReadQCParameters(const std::string& path, TParameterStrings& strings);

// 0; 2 a flash setting, mode or size is no number; 14 the secure boundary is no number; 3 the
// domain layout cannot be built (type 2); 255 another type; 1 a later setting is wrong.
int ConvertMPParameters(const std::string& path, uint8_t type, const TParameterStrings& strings, TParameterData* data);
int ConvertQCParameters(const std::string& path, uint8_t type, const TParameterStrings& strings, TParameterData* data);

// Fills *layout from the mode, hidden size, boundary and CD-ROM size. 0; 1 no layout, or with
// flag set a zero CD-ROM size whose text is no 0; 13 mode; 14 boundary; 25 hidden size; 47 CD-ROM
// size. On failure *layout stays reset.
int BuildDomainLayout(const std::string& path, TDomainLayout* layout, uint8_t flag, const TParameterStrings& strings);
