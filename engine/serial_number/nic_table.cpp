/*
 * Walks the interface table and the IP address table together with get-next requests and joins
 * them by interface index. Init must succeed first; Walk then stores the raw rows and counts the
 * acceptable ones, and GetTable builds the joined records from what Walk left behind. Row r of
 * both tables comes from one request but need not describe the same adapter. GetMacAddress runs
 * the whole sequence on a table of its own.
 */
#include "engine/serial_number/nic_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/serial_number/agent_bindings.h"
#include "platform/sys/clock.h"

namespace snmp = plat::snmp;

namespace {

constexpr size_t kCheckedAddressBytes = 6;
constexpr int kBindings = 7;

uint32_t IfNumber[] = {1, 3, 6, 1, 2, 1, 2, 1};
uint32_t IfType[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 3};
uint32_t IfPhysAddress[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 6};
uint32_t IpAdEntAddr[] = {1, 3, 6, 1, 2, 1, 4, 20, 1, 1};
uint32_t IpAdEntNetMask[] = {1, 3, 6, 1, 2, 1, 4, 20, 1, 3};
uint32_t IfDescr[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 2};
uint32_t IpAdEntIfIndex[] = {1, 3, 6, 1, 2, 1, 4, 20, 1, 2};
uint32_t IfIndex[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 1};

template <uint32_t N>
constexpr snmp::ObjectId Oid(uint32_t (&ids)[N]) {
    return {N, ids};
}

// The seven columns of one request, in the order of the bindings.
const snmp::ObjectId Columns[kBindings] = {Oid(IfType),   Oid(IfPhysAddress),  Oid(IpAdEntAddr), Oid(IpAdEntNetMask),
                                           Oid(IfDescr), Oid(IpAdEntIfIndex), Oid(IfIndex)};

// A row of the column: the column's components and at least one of the row's index.
bool InColumn(const snmp::ObjectId& name, const snmp::ObjectId& column) {
    return name.length > column.length && OidNCompare(&name, &column, column.length) == 0;
}

// An empty string may come with a null pointer; a null pointer with a length is refused, so
// callers can copy length bytes.
bool IsOctets(const snmp::Value& v) {
    return (v.type == snmp::kOctetString || v.type == snmp::kIpAddress) && (v.octets.bytes || v.octets.length == 0);
}

bool IsWanPseudoAddress(const TNicEntry& row) {
    return row.AddressLength >= 4 && std::memcmp(row.Address, "DEST", 4) == 0;
}

// Reads six bytes whatever AddressLength says; Walk zero-fills the rows, so bytes beyond a short
// address count as zero.
bool LeadingBytesZero(const TNicEntry& row) {
    return std::all_of(row.Address, row.Address + kCheckedAddressBytes, [](uint8_t b) { return b == 0; });
}

// The first four bytes of an address binding that is still in its column.
void CopyAddress(const snmp::VarBind& b, const snmp::ObjectId& column, uint8_t (&to)[4]) {
    if (InColumn(b.name, column) && IsOctets(b.value) && b.value.octets.length >= 4) std::memcpy(to, b.value.octets.bytes, 4);
}

// 0 marks a missing value, as MIB-II interface indexes start at 1.
uint32_t NumberIn(const snmp::VarBind& b, const snmp::ObjectId& column) {
    return InColumn(b.name, column) && b.value.type == snmp::kInteger ? static_cast<uint32_t>(b.value.number) : 0;
}

}  // namespace

CNicTable::CNicTable() : Agent(snmp::loadAgent()) {}

int CNicTable::Init() {
    if (!Agent) return -1;
    if (!Agent->init(plat::clock().tickMs())) return -3;
    return 0;
}

bool CNicTable::Query(snmp::VarBindList& bindings) {
    int32_t status = 0, index = 0;
    return Agent && Agent->query(snmp::kGetNext, bindings, status, index) && status == snmp::kNoError;
}

int32_t CNicTable::InterfaceCount() {
    snmp::VarBind number;
    const snmp::ObjectId name = Oid(IfNumber);
    // The binding needs its own copy of the name, since VarBindFree releases it and IfNumber is a
    // static array.
    if (!OidCopy(&number.name, &name)) return 0;
    snmp::VarBindList list{&number, 1};
    const bool ok = Query(list) && number.value.type == snmp::kInteger;
    const int32_t n = ok ? number.value.number : 0;
    VarBindFree(&number);
    return std::max<int32_t>(n, 0);
}

int CNicTable::Walk(int includeWan, int includeNoAddress) {
    IncludeWan = includeWan;
    IncludeNoAddress = includeNoAddress;
    Acceptable = 0;
    Walked = 0;
    N = InterfaceCount();
    // Walked is already 0 here, so GetTable returns nothing even if an earlier walk left rows.
    if (N == 0) return 0;
    Rows.assign(static_cast<size_t>(N), TNicEntry{});
    AddressInterfaceIndex.assign(static_cast<size_t>(N), 0);
    InterfaceIndex.assign(static_cast<size_t>(N), 0);

    snmp::VarBind bindings[kBindings];
    bool named = true;
    // The first request carries the bare column names, so get-next answers with each column's
    // first row. The answered names stay in the bindings and let the next request continue from
    // there.
    for (int k = 0; k < kBindings && named; ++k) named = OidCopy(&bindings[k].name, &Columns[k]) != 0;
    snmp::VarBindList list{bindings, kBindings};
    for (int r = 0; named && r < N; ++r) {
        // The walk stops before an incomplete row is stored: with N at 5 and only three interface
        // rows, Walked stays 3. The address columns may run out sooner; StoreRow then leaves their
        // fields zero.
        if (!Query(list) || !InColumn(bindings[0].name, Columns[0]) || !InColumn(bindings[1].name, Columns[1])) break;
        StoreRow(r, bindings);
        if (Countable(Rows[static_cast<size_t>(r)])) ++Acceptable;
        Walked = r + 1;
    }
    for (snmp::VarBind& b : bindings) VarBindFree(&b);
    return Acceptable;
}

void CNicTable::StoreRow(int r, const snmp::VarBind* b) {
    TNicEntry& row = Rows[static_cast<size_t>(r)];
    row.Type = b[0].value.type == snmp::kInteger ? static_cast<uint32_t>(b[0].value.number) : 0;
    if (IsOctets(b[1].value)) {
        row.AddressLength = static_cast<uint8_t>(std::min<size_t>(b[1].value.octets.length, sizeof row.Address));
        if (row.AddressLength) std::memcpy(row.Address, b[1].value.octets.bytes, row.AddressLength);
    }
    CopyAddress(b[2], Columns[2], row.IpAddress);
    CopyAddress(b[3], Columns[3], row.NetMask);
    if (IsOctets(b[4].value)) {
        const size_t n = std::min<size_t>(b[4].value.octets.length, sizeof row.Description - 1);
        if (n) std::memcpy(row.Description, b[4].value.octets.bytes, n);
        row.Description[n] = 0;
    }
    AddressInterfaceIndex[static_cast<size_t>(r)] = NumberIn(b[5], Columns[5]);
    InterfaceIndex[static_cast<size_t>(r)] = NumberIn(b[6], Columns[6]);
}

int CNicTable::GetTable(TNicEntry* records) {
    if (!records) return 0;
    int filled = 0;
    const auto walked = InterfaceIndex.begin() + Walked;
    // Stops at Acceptable because the caller's array need have room for no more. The result can be
    // smaller than Walk's count, so only that many records are filled.
    for (int i = 0; i < Walked && filled < Acceptable; ++i) {
        // Finds the interface that address row i belongs to. With InterfaceIndex {1, 2, 7} and
        // AddressInterfaceIndex {7, 1, 0}, the candidates are interface rows 2 and 0 with the IP
        // addresses of address rows 0 and 1; the last 0 finds no interface and is skipped.
        auto c = std::find(InterfaceIndex.begin(), walked, AddressInterfaceIndex[static_cast<size_t>(i)]);
        if (c == walked) continue;
        TNicEntry record = Rows[size_t(c - InterfaceIndex.begin())];
        std::memcpy(record.IpAddress, Rows[static_cast<size_t>(i)].IpAddress, 4);
        std::memcpy(record.NetMask, Rows[static_cast<size_t>(i)].NetMask, 4);
        if (Listable(record)) records[filled++] = record;
    }
    return filled;
}

bool CNicTable::Countable(const TNicEntry& row) const {
    // Decided before the zero test, which the zeroed bytes of a row without an address would fail.
    if (row.AddressLength == 0) return IncludeNoAddress != 0;
    if (IsWanPseudoAddress(row) && !IncludeWan) return false;
    return !LeadingBytesZero(row);
}

bool CNicTable::Listable(const TNicEntry& row) const {
    if (row.AddressLength == 0 && !IncludeNoAddress) return false;
    if (IsWanPseudoAddress(row) && !IncludeWan) return false;
    return !LeadingBytesZero(row);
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
        // Bytes 0x0A and 0xF3 become 0AF3. The leading zero keeps two characters per byte, which
        // MakeSerialDateCode relies on when it picks characters by position.
        std::snprintf(byte, sizeof byte, "%02X", adapter.Address[i]);
        text += byte;
    }
    return text;
}
