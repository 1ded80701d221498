#include "engine/serial_number/nic_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kCheckedAddressBytes = 6;

bool isWanPseudoAddress(const TNicEntry& row) {
    return row.AddressLength >= 4 && std::memcmp(row.Address, "DEST", 4) == 0;
}

bool leadingBytesZero(const TNicEntry& row) {
    return std::all_of(row.Address, row.Address + kCheckedAddressBytes, [](uint8_t b) { return b == 0; });
}

TNicEntry rowOf(const plat::InterfaceRow& interface, const plat::IpAddressRow* address) {
    TNicEntry row{};
    row.Type = interface.type;
    row.AddressLength = static_cast<uint8_t>(std::min(interface.physicalAddress.size(), sizeof row.Address));
    std::memcpy(row.Address, interface.physicalAddress.data(), row.AddressLength);
    if (address) {
        std::memcpy(row.IpAddress, address->address.data(), 4);
        std::memcpy(row.NetMask, address->netMask.data(), 4);
    }
    std::snprintf(row.Description, sizeof row.Description, "%s", interface.description.c_str());
    return row;
}

}  // namespace

CNicTable::CNicTable() : QueryResult(plat::networkAdapterTable().query(Tables)) {}

int CNicTable::Init() { return QueryResult == 0 ? 0 : -1; }

int CNicTable::Walk(int includeWan, int includeNoAddress) {
    const size_t n = Tables.interfaces.size();
    Rows.assign(n, TNicEntry{});
    AddressInterfaceIndex.assign(n, 0);
    InterfaceIndex.assign(n, 0);
    IncludeWan = includeWan;
    IncludeNoAddress = includeNoAddress;
    Acceptable = 0;
    // One row of each table per step; the address table may end first.
    for (size_t r = 0; r < n; ++r) {
        const plat::IpAddressRow* address = r < Tables.addresses.size() ? &Tables.addresses[r] : nullptr;
        Rows[r] = rowOf(Tables.interfaces[r], address);
        InterfaceIndex[r] = Tables.interfaces[r].index;
        AddressInterfaceIndex[r] = address ? address->interfaceIndex : 0;
        if (Countable(Rows[r])) ++Acceptable;
    }
    return Acceptable;
}

int CNicTable::GetTable(TNicEntry* records) {
    if (!records) return 0;
    int filled = 0;
    for (size_t i = 0; i < Rows.size() && filled < Acceptable; ++i) {
        auto c = std::find(InterfaceIndex.begin(), InterfaceIndex.end(), AddressInterfaceIndex[i]);
        if (c == InterfaceIndex.end()) continue;
        TNicEntry record = Rows[size_t(c - InterfaceIndex.begin())];
        std::memcpy(record.IpAddress, Rows[i].IpAddress, 4);
        std::memcpy(record.NetMask, Rows[i].NetMask, 4);
        if (Listable(record)) records[filled++] = record;
    }
    return filled;
}

bool CNicTable::Countable(const TNicEntry& row) const {
    if (row.AddressLength == 0) return IncludeNoAddress != 0;
    if (isWanPseudoAddress(row) && !IncludeWan) return false;
    return !leadingBytesZero(row);
}

bool CNicTable::Listable(const TNicEntry& row) const {
    if (row.AddressLength == 0 && !IncludeNoAddress) return false;
    if (isWanPseudoAddress(row) && !IncludeWan) return false;
    return !leadingBytesZero(row);
}

std::string GetMacAddress(int index) {
    CNicTable table;
    if (table.Init() < 0) return "";
    const int count = table.Walk(0, 0);
    if (count <= 0 || index < 0) return "";
    std::vector<TNicEntry> records(static_cast<size_t>(count));
    const int filled = table.GetTable(records.data());
    if (index >= filled) return "";
    const TNicEntry& adapter = records[static_cast<size_t>(index)];
    std::string text;
    char byte[3];
    for (int i = 0; i < adapter.AddressLength; ++i) {
        std::snprintf(byte, sizeof byte, "%02X", adapter.Address[i]);
        text += byte;
    }
    return text;
}
