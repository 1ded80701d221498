// The adapter walk through the network agent: the agent's stand-in over installed adapter
// tables, or agents of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/serial_number/agent_bindings.h"
#include "engine/serial_number/nic_table.h"
#include "tests/engine/serial_number/serial_fixture.h"

namespace {

namespace snmp = plat::snmp;
using serialtest::FakeAdapters;

// Two upper-case digits for each of the AddressLength bytes; length 0 gives an empty string. The
// buffer holds the two digits and the terminating null.
std::string Hex(const TNicEntry& e) {
    std::string text;
    char byte[3];
    for (int i = 0; i < e.AddressLength; ++i) {
        std::snprintf(byte, sizeof byte, "%02X", e.Address[i]);
        text += byte;
    }
    return text;
}

std::vector<std::string> Listed(int includeWan, int includeNoAddress, int* walked) {
    CNicTable table;
    EXPECT_EQ(table.Init(), 0);
    *walked = table.Walk(includeWan, includeNoAddress);
    // A negative count would turn into a huge size in the cast, so it is raised to 0 first. The
    // four spare records keep the buffer from being empty when nothing was found.
    std::vector<TNicEntry> records(static_cast<size_t>(std::max(*walked, 0)) + 4);
    const int filled = table.GetTable(records.data());
    std::vector<std::string> listed;
    for (int i = 0; i < filled; ++i) {
        const TNicEntry& r = records[static_cast<size_t>(i)];
        listed.push_back(Hex(r) + "@" + std::to_string(r.IpAddress[0]) + "." + std::to_string(r.IpAddress[3]) + "/" +
                         std::to_string(r.NetMask[0]) + " " + r.Description);
    }
    return listed;
}

// Walk counts the adapters that pass the filters, while the list follows the address rows. In the
// first case eth0, eth1 and eth2 are counted, giving 3. The address rows name interfaces 3 and 1,
// and interface 1 is the loopback with a zero address, so eth1 is the one entry listed.
TEST(NicTable, WalksTheTablesSideBySideAndListsTheInterfaceOfEachAddressRow) {
    const std::vector<uint8_t> eth0 = {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}, eth1 = {0, 0x11, 0x22, 0x33, 0x44, 0x55};
    const std::vector<uint8_t> wan = {'D', 'E', 'S', 'T', 0, 1}, zero(6, 0);
    struct Case {
        const char* what;
        plat::NetworkTables tables;
        int includeWan, includeNoAddress;
        int walked;
        std::vector<std::string> listed;
    } cases[] = {
        {"more interfaces than addresses",
         {{{1, plat::kIfTypeLoopback, zero, "lo"}, {2, plat::kIfTypeEthernet, eth0, "eth0"},
           {3, plat::kIfTypeEthernet, eth1, "eth1"}, {4, plat::kIfTypeEthernet, eth0, "eth2"}},
          {{{10, 0, 0, 5}, {255, 0, 0, 0}, 3}, {{127, 0, 0, 1}, {255, 0, 0, 0}, 1}}},
         0, 0, 3, {"001122334455@10.5/255 eth1"}},
        {"a WAN pseudo-adapter is left out",
         {{{1, plat::kIfTypePpp, wan, "wan"}, {2, plat::kIfTypeEthernet, eth1, "eth1"}},
          {{{10, 0, 0, 1}, {255, 0, 0, 0}, 1}, {{10, 0, 0, 2}, {255, 255, 0, 0}, 2}}},
         0, 0, 1, {"001122334455@10.2/255 eth1"}},
        {"a WAN pseudo-adapter when asked for",
         {{{1, plat::kIfTypePpp, wan, "wan"}, {2, plat::kIfTypeEthernet, eth1, "eth1"}},
          {{{10, 0, 0, 1}, {255, 0, 0, 0}, 1}, {{10, 0, 0, 2}, {255, 255, 0, 0}, 2}}},
         1, 0, 2, {"4445535400" "01@10.1/255 wan", "001122334455@10.2/255 eth1"}},
        {"an adapter without address",
         {{{1, plat::kIfTypeOther, {}, "tun0"}, {2, plat::kIfTypeEthernet, eth1, "eth1"}},
          {{{10, 0, 0, 1}, {255, 0, 0, 0}, 1}, {{10, 0, 0, 2}, {255, 0, 0, 0}, 2}}},
         0, 0, 1, {"001122334455@10.2/255 eth1"}},
        // Counted by the walk, but its zero address bytes keep it out of the list.
        {"an adapter without address when asked for",
         {{{1, plat::kIfTypeOther, {}, "tun0"}, {2, plat::kIfTypeEthernet, eth1, "eth1"}},
          {{{10, 0, 0, 1}, {255, 0, 0, 0}, 1}, {{10, 0, 0, 2}, {255, 0, 0, 0}, 2}}},
         0, 1, 2, {"001122334455@10.2/255 eth1"}},
        {"a zero address", {{{1, plat::kIfTypeEthernet, zero, "eth0"}}, {{{10, 0, 0, 1}, {255, 0, 0, 0}, 1}}}, 0, 0, 0, {}},
        {"no interfaces", {{}, {}}, 0, 0, 0, {}},
    };
    // Declared before the scoped installation, so it is destroyed after it and the installed table
    // stays valid throughout.
    FakeAdapters adapters;
    plat::ScopedNetworkAdapterTable use(adapters);
    for (const Case& c : cases) {
        // Only the data changes between cases; the same object stays installed and hands out the
        // new tables at its next query.
        adapters.tables = c.tables;
        int walked = -1;
        // Must come before the check of walked, which this call fills in.
        EXPECT_EQ(Listed(c.includeWan, c.includeNoAddress, &walked), c.listed) << c.what;
        EXPECT_EQ(walked, c.walked) << c.what;
    }
}

// An agent that claims more interfaces than its interface table has: the walk ends with the
// table's last row.
class Overstating : public snmp::Agent {
public:
    // Keeps the tick it was given, so a test can compare it with the clock, and lets the test
    // choose whether the start succeeds.
    bool init(uint32_t tick) override {
        started = tick;
        return startResult;
    }
    bool query(uint8_t type, snmp::VarBindList& list, int32_t& status, int32_t& index) override {
        const bool ok = snmp::standInAgent().query(type, list, status, index);
        if (ok && list.length == 1 && list.list[0].value.type == snmp::kInteger) list.list[0].value.number = 10;
        // Failed requests are counted too.
        ++queries;
        return ok;
    }
    bool startResult = true;
    uint32_t started = 0;
    int queries = 0;
};

// The tables hold two interfaces while the agent claims ten. The walk must notice that an answer
// has left the interface column and stop there, after one request for the count and three for
// rows. The loopback has a zero address, so one adapter is counted.
TEST(NicTable, TheWalkEndsWhereTheInterfaceColumnsEnd) {
    FakeAdapters adapters;
    adapters.tables = serialtest::oneEthernetAdapter();
    plat::ScopedNetworkAdapterTable use(adapters);
    Overstating agent;
    snmp::ScopedAgent installed(&agent);
    CNicTable table;
    ASSERT_EQ(table.Init(), 0);
    EXPECT_EQ(table.Walk(0, 0), 1);
    EXPECT_EQ(agent.queries, 1 + 3) << "ifNumber, two rows, and the request that left the column";
    // Comes after the query count is checked, because this lookup goes through the same agent and
    // would add to it.
    EXPECT_EQ(GetMacAddress(0), "001122334455");
}

TEST(NicTable, InitNeedsAnAgentThatStarts) {
    plat::VirtualClock clock;
    plat::ScopedClock useClock(clock);
    // Moves the clock on, so that a start time still at its initial 0 would not pass for the tick
    // handed over.
    clock.advance(777);
    {
        // The block ends this installation before another agent is installed below.
        snmp::ScopedAgent none(nullptr);
        EXPECT_EQ(CNicTable().Init(), -1);
        EXPECT_EQ(GetMacAddress(0), "");
    }
    Overstating agent;
    snmp::ScopedAgent installed(&agent);
    EXPECT_EQ(CNicTable().Init(), 0);
    EXPECT_EQ(agent.started, clock.tickMs());
    // The same agent now refuses to start. Init tells this apart from having no agent, -3 against
    // -1, while GetMacAddress gives an empty string for both.
    agent.startResult = false;
    EXPECT_EQ(CNicTable().Init(), -3);
    EXPECT_EQ(GetMacAddress(0), "");
}

// At most n numbers are compared, and no more than the shorter identifier has. A and B differ at
// the third number, 6 against 7, so ten numbers give -1 but two give 0. C is the beginning of A
// and therefore counts as equal to it.
TEST(AgentBindings, CopyCompareAndFree) {
    uint32_t a[] = {1, 3, 6, 1, 2}, b[] = {1, 3, 7, 0}, c[] = {1, 3};
    const snmp::ObjectId A{5, a}, B{4, b}, C{2, c};
    struct Case {
        const snmp::ObjectId* x;
        const snmp::ObjectId* y;
        uint32_t n;
        int difference;
    } cases[] = {{&A, &B, 10, -1}, {&B, &A, 10, 1}, {&A, &B, 2, 0}, {&A, &C, 10, 0}, {&A, &A, 5, 0}, {&A, &B, 0, 0}};
    for (const Case& k : cases) EXPECT_EQ(OidNCompare(k.x, k.y, k.n), k.difference);

    snmp::VarBind binding;
    ASSERT_EQ(OidCopy(&binding.name, &A), 1);
    // The copy must have memory of its own, since VarBindFree releases it while the array a lives
    // on the stack.
    EXPECT_NE(binding.name.ids, a);
    EXPECT_EQ(OidNCompare(&binding.name, &A, 5), 0);
    EXPECT_EQ(binding.name.length, 5u);
    binding.value.type = snmp::kOctetString;
    // The last field says that the value owns its bytes, so they have to come from the allocator
    // that VarBindFree releases to.
    binding.value.octets = {static_cast<uint8_t*>(snmp::allocate(8)), 8, true};
    VarBindFree(&binding);
    EXPECT_EQ(binding.name.ids, nullptr);
    EXPECT_EQ(binding.value.type, snmp::kNull);
    EXPECT_EQ(binding.value.octets.bytes, nullptr);

    // Uses the freed binding again, now with an identifier as its value instead of its name;
    // VarBindFree goes by the type set on the next line.
    ASSERT_EQ(OidCopy(&binding.value.object, &B), 1);
    binding.value.type = snmp::kObjectIdentifier;
    VarBindFree(&binding);
    EXPECT_EQ(binding.value.object.ids, nullptr);

    uint8_t fixed[4] = {1, 2, 3, 4};
    binding.value.type = snmp::kIpAddress;
    binding.value.octets = {fixed, 4, false};
    VarBindFree(&binding);  // a value that does not own its bytes leaves them
    EXPECT_EQ(fixed[3], 4);
}

}  // namespace
