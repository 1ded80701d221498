// The computer's network adapters, read the way the serial numbers need them: the interface
// table and the IP address table walked side by side through the network agent, and the
// adapters that have a physical address and an IP address listed in the order of the IP
// address table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/network_agent.h"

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
    // Loads the network agent.
    CNicTable();
    // 0; -1 no agent; -3 the agent did not start. (-2, a failed socket start-up, has no
    // counterpart here: nothing needs starting before the agent.)
    int Init();
    // Walks the tables, one row of each per get-next request, at most ifNumber rows, until the
    // interface table's ifType or ifPhysAddress column ends; returns the number of acceptable
    // adapters. WAN pseudo-adapters (address "DEST...") and adapters without an address count
    // only when asked for. A binding that ran past the end of its column gives no value.
    int Walk(int includeWan, int includeNoAddress);
    // Fills records (room for what Walk returned) with the listed adapters: the interface of each
    // walked IP address row; returns how many it filled.
    int GetTable(TNicEntry* records);

private:
    bool Countable(const TNicEntry& row) const;
    bool Listable(const TNicEntry& row) const;
    bool Query(plat::snmp::VarBindList& bindings);
    int32_t InterfaceCount();
    void StoreRow(int r, const plat::snmp::VarBind* bindings);

    plat::snmp::Agent* Agent;
    int32_t N = 0;
    int Walked = 0;                               // rows the walk stored
    std::vector<uint32_t> AddressInterfaceIndex;  // ipAdEntIfIndex of each walked row
    std::vector<uint32_t> InterfaceIndex;         // ifIndex of each walked row
    std::vector<TNicEntry> Rows;
    int Acceptable = 0;
    int IncludeWan = 0;
    int IncludeNoAddress = 0;
};

// The physical address of adapter index as two upper-case hexadecimal digits a byte, or "".
std::string GetMacAddress(int index);
