#include "platform/sys/network_agent.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/sys/network_adapters.h"

namespace plat::snmp {
namespace {

class Tables : public NetworkAdapterTable {
public:
    int query(NetworkTables& out) override {
        // The rows are copied even when the result reports an error, so a caller has to go by the
        // returned code.
        out = tables;
        return result;
    }
    NetworkTables tables;
    int result = 0;
};

// One binding named ids, asked get-next of; the answer's name and value.
struct Answer {
    std::vector<uint32_t> name;
    uint8_t type = kNull;
    int32_t number = 0;
    std::vector<uint8_t> bytes;
};

// The ids are taken by value, so a caller can pass the name from an answer together with that same
// answer to be overwritten.
bool next(Agent& agent, std::vector<uint32_t> ids, Answer* answer) {
    VarBind b;
    b.name.length = static_cast<uint32_t>(ids.size());
    // The name comes from the agent's own allocator because a query may put a longer one in its
    // place; what is released below is whatever the binding holds afterwards.
    b.name.ids = static_cast<uint32_t*>(allocate(ids.size() * sizeof(uint32_t)));
    std::copy(ids.begin(), ids.end(), b.name.ids);
    VarBindList list{&b, 1};
    int32_t status = -1, index = -1;
    const bool ok = agent.query(kGetNext, list, status, index);
    EXPECT_EQ(status, ok ? kNoError : kGeneralError);
    answer->name.assign(b.name.ids, b.name.ids + b.name.length);
    answer->type = b.value.type;
    answer->number = b.value.number;
    answer->bytes.assign(b.value.octets.bytes, b.value.octets.bytes + b.value.octets.length);
    release(b.name.ids);
    // Bytes not marked as dynamic were not allocated for this answer and must not be released.
    if (b.value.octets.dynamic) release(b.value.octets.bytes);
    return ok;
}

TEST(NetworkAgent, AnswersGetNextInObjectOrderFromTheAdapterTables) {
    Tables t;
    t.tables.interfaces = {{1, kIfTypeLoopback, {}, "lo"}, {3, kIfTypeEthernet, {0, 0x11, 0x22, 0x33, 0x44, 0x55}, "eth0"}};
    t.tables.addresses = {{{192, 168, 1, 9}, {255, 255, 255, 0}, 3}, {{10, 0, 0, 1}, {255, 0, 0, 0}, 1}};
    ScopedNetworkAdapterTable use(t);
    Agent* agent = loadAgent();
    ASSERT_TRUE(agent);
    EXPECT_TRUE(agent->init(1234));

    Answer a;
    ASSERT_TRUE(next(*agent, {1, 3, 6, 1, 2, 1, 2, 1}, &a));
    // The count of interfaces is a single value, so its name is the requested one with a 0 added.
    EXPECT_EQ(a.name, (std::vector<uint32_t>{1, 3, 6, 1, 2, 1, 2, 1, 0}));
    EXPECT_EQ(a.type, kInteger);
    EXPECT_EQ(a.number, 2);

    ASSERT_TRUE(next(*agent, {1, 3, 6, 1, 2, 1, 2, 2, 1, 6}, &a));
    EXPECT_EQ(a.name, (std::vector<uint32_t>{1, 3, 6, 1, 2, 1, 2, 2, 1, 6, 1}));
    EXPECT_TRUE(a.bytes.empty()) << "the loopback has no address";
    // The rows follow the interface indexes present, so after 1 comes 3 with no stop at 2.
    ASSERT_TRUE(next(*agent, a.name, &a));
    EXPECT_EQ(a.bytes, (std::vector<uint8_t>{0, 0x11, 0x22, 0x33, 0x44, 0x55}));
    ASSERT_TRUE(next(*agent, a.name, &a));
    EXPECT_EQ(a.name, (std::vector<uint32_t>{1, 3, 6, 1, 2, 1, 4, 20, 1, 1, 10, 0, 0, 1})) << "the next table";
    EXPECT_EQ(a.type, kIpAddress);
    EXPECT_EQ(a.bytes, (std::vector<uint8_t>{10, 0, 0, 1}));

    ASSERT_TRUE(next(*agent, {1, 3, 6, 1, 2, 1, 4, 20, 1, 2, 192, 168, 1, 9}, &a));
    // The row asked for was the last of column 2, so the answer is the first row of column 3, the
    // mask of 10.0.0.1.
    EXPECT_EQ(a.name, (std::vector<uint32_t>{1, 3, 6, 1, 2, 1, 4, 20, 1, 3, 10, 0, 0, 1}));
    EXPECT_EQ(a.bytes, (std::vector<uint8_t>{255, 0, 0, 0}));

    const std::vector<uint32_t> last = {1, 3, 6, 1, 2, 1, 4, 20, 1, 3, 192, 168, 1, 9};
    // Going past the last object still succeeds: the end shows in the value's type, and the name
    // stays as it was asked.
    ASSERT_TRUE(next(*agent, last, &a));
    EXPECT_EQ(a.type, kEndOfMibView);
    EXPECT_EQ(a.name, last);

    t.result = 5;
    EXPECT_FALSE(next(*agent, {1, 3}, &a)) << "the tables could not be read";
    VarBindList none;
    int32_t status = 0, index = 0;
    EXPECT_FALSE(agent->query(0xA0, none, status, index)) << "only get-next";
}

TEST(NetworkAgent, ATestMayTakeTheAgentAwayOrPutItsOwn) {
    Agent* standIn = loadAgent();
    ASSERT_TRUE(standIn);
    {
        ScopedAgent none(nullptr);
        EXPECT_EQ(loadAgent(), nullptr);
    }
    // The scope brings back the very same agent, not a new one.
    EXPECT_EQ(loadAgent(), standIn);
}

}  // namespace
}  // namespace plat::snmp
