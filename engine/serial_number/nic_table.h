// The computer's network adapters, read the way the serial numbers need them: the interface
// table and the IP address table walked side by side, and the adapters that have a physical
// address and an IP address listed in the order of the IP address table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/network_adapters.h"

struct TNicEntry {
    uint32_t Type;           // MIB-II interface type
    uint8_t AddressLength;   // bytes of Address in use
    uint8_t Address[14];     // physical address
    uint8_t IpAddress[4];
    uint8_t NetMask[4];
    char Description[64];    // zero-terminated
};

class CNicTable {
public:
    // Reads the platform's adapter tables.
    CNicTable();
    // 0, or -1 when the tables could not be read.
    int Init();
    // Walks the tables; returns the number of acceptable adapters. WAN pseudo-adapters (address
    // "DEST...") and adapters without an address count only when asked for.
    int Walk(int includeWan, int includeNoAddress);
    // Fills records (room for what Walk returned) with the listed adapters: the interface of each
    // walked IP address row; returns how many it filled.
    int GetTable(TNicEntry* records);

private:
    bool Countable(const TNicEntry& row) const;
    bool Listable(const TNicEntry& row) const;

    plat::NetworkTables Tables;
    int QueryResult;
    std::vector<uint32_t> AddressInterfaceIndex;  // ipAdEntIfIndex of each walked row
    std::vector<uint32_t> InterfaceIndex;         // ifIndex of each walked row
    std::vector<TNicEntry> Rows;
    int Acceptable = 0;
    int IncludeWan = 0;
    int IncludeNoAddress = 0;
};

// The physical address of adapter index as two upper-case hexadecimal digits a byte, or "".
std::string GetMacAddress(int index);
