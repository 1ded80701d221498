// Shared set-up of the reader tests: message boxes are recorded instead of shown, the customer
// code can be changed for one test, and a load's result after the timing-library binding is known.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/config/parameter_reader.h"
#include "records/globals.h"
#include "param_file.h"
#include "platform/sys/messagebox.h"

class ReaderTest : public ::testing::Test {
protected:
    ReaderTest()
        : boxes_([this](const std::string& text, const std::string&, unsigned) {
              shown.push_back(text);
              return plat::IDOK;
          }) {}
    ~ReaderTest() override { BuildInfo.CustomerCode = savedCode_; }

    // The result of a load that the readers and converters accepted: 0 when the timing library
    // binds, else 2.
    static uint8_t Accepted();

    uint8_t LoadMP(const std::string& path) { return ReadParameterFile(1, 0, &data, path); }
    uint8_t LoadQC(const std::string& path) { return ReadParameterFile(1, 1, &data, path); }

    TParameterData data;
    std::vector<std::string> shown;

private:
    plat::ScopedMessageBoxHandler boxes_;
    uint16_t savedCode_ = BuildInfo.CustomerCode;
};
