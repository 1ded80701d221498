// Controller model names for Get Info: the known models of the family with their two-letter
// revision suffix, the plain four-digit model number for every other code.
#pragma once

#include <cstdint>
#include <string>

class CICName {
public:
    virtual ~CICName() = default;

    std::string GetICName(uint16_t controllerCode, int type, int revision) const;

    std::string GetNameK603(int type, int revision) const;
    std::string GetNameK604(int type, int revision) const;
    std::string GetNameK606(int type, int revision) const;
    std::string GetNameK608(int type, int revision) const;
    std::string GetNameK456(int type, int revision) const;
};
