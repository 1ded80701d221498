// The settings the information write of a domain drive draws on: the customer's USB identity
// and a serial-number counter in folder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/ini/ini.h"
#include "records/globals.h"

namespace domaintest {

inline void useInformationSettings(const std::filesystem::path& folder) {
    using S = TCustomerInfoStrings;
    ParameterData.SequencerType = 2;
    ParameterData.CustomerInfo[S::UsbVid] = "0x1234";
    ParameterData.CustomerInfo[S::UsbPid] = "0x5678";
    ParameterData.CustomerInfo[S::SecondVid] = "0x1111";
    ParameterData.CustomerInfo[S::HidPid] = "0x2222";
    std::strcpy(ParameterData.SerialPrefix, "AB12");
    ParameterData.SerialPrefixLength = 4;
    ParameterData.PCNumber = 3;
    ReportFiles.SerialNumberFile = (folder / "PC3.TXT").string();
    EXPECT_TRUE(plat::ini::writeString(ReportFiles.SerialNumberFile, "Customize Info", "Serial Number", "0x1F"));
}

}  // namespace domaintest
