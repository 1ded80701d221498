// The computer's network adapters as the two MIB-II tables describe them: the interface table
// (ifTable) and the IP address table (ipAddrTable), each in the order a walk of the table gives
// its rows. Built from the host's interfaces; tests install tables of their own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// MIB-II interface types (ifType).
inline constexpr uint32_t kIfTypeOther = 1;
inline constexpr uint32_t kIfTypeEthernet = 6;
inline constexpr uint32_t kIfTypePpp = 23;
inline constexpr uint32_t kIfTypeLoopback = 24;

// One row of the interface table.
struct InterfaceRow {
    uint32_t index = 0;                    // ifIndex
    uint32_t type = kIfTypeOther;          // ifType
    std::vector<uint8_t> physicalAddress;  // ifPhysAddress; empty when the interface has none
    std::string description;               // ifDescr
};

// One row of the IP address table.
struct IpAddressRow {
    std::array<uint8_t, 4> address{};  // ipAdEntAddr, network byte order
    std::array<uint8_t, 4> netMask{};  // ipAdEntNetMask
    uint32_t interfaceIndex = 0;       // ipAdEntIfIndex
};

struct NetworkTables {
    std::vector<InterfaceRow> interfaces;  // by ifIndex
    std::vector<IpAddressRow> addresses;   // by address
};

class NetworkAdapterTable {
public:
    virtual ~NetworkAdapterTable() = default;
    // 0 with the tables filled, or a non-zero error code.
    virtual int query(NetworkTables& tables) = 0;
};

// The table in use: the host's interfaces (getifaddrs), unless a test installed another; while a
// KeptNetworkTables lives, the tables it keeps.
NetworkAdapterTable& networkAdapterTable();
// Installs a table for the whole process; nullptr restores the host's.
void installNetworkAdapterTable(NetworkAdapterTable* replacement);

// Installs a table for the lifetime of the object (tests).
class ScopedNetworkAdapterTable {
public:
    explicit ScopedNetworkAdapterTable(NetworkAdapterTable& t) { installNetworkAdapterTable(&t); }
    ~ScopedNetworkAdapterTable() { installNetworkAdapterTable(nullptr); }
    ScopedNetworkAdapterTable(const ScopedNetworkAdapterTable&) = delete;
    ScopedNetworkAdapterTable& operator=(const ScopedNetworkAdapterTable&) = delete;
};

// While the object lives, every query of the table in use, from any thread, gives what the first
// query that succeeded gave: a run of many drives reads the adapters once. An adapter can change
// between runs, so nothing is kept before the object is made or after it is gone. One at a time.
class KeptNetworkTables {
public:
    KeptNetworkTables();
    ~KeptNetworkTables();
    KeptNetworkTables(const KeptNetworkTables&) = delete;
    KeptNetworkTables& operator=(const KeptNetworkTables&) = delete;
};

}  // namespace plat
