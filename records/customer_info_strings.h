// The customer texts written into (production) or compared with (QC) a device's information block.
#pragma once

#include <array>
#include <string>

struct TCustomerInfoStrings {
    // Element numbers of the texts.
    enum Index {
        UsbVid = 0,
        UsbPid = 1,
        SecondVid = 2,
        HidPid = 3,
        Manufacturer = 4,
        Product = 5,
        ManufacturerAgain = 6,
        ProductAgain = 7,
        InquiryVersion = 8,
        FirmwareVersion = 9,
        Year = 10,
        Month = 11,
        Day = 12,
        Count = 13
    };

    std::array<std::string, Count> Texts;

    std::string& operator[](int i) { return Texts[static_cast<std::size_t>(i)]; }
    const std::string& operator[](int i) const { return Texts[static_cast<std::size_t>(i)]; }
    void Clear();
};
