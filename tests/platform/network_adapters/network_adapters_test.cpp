#include "platform/sys/network_adapters.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <algorithm>

namespace {

TEST(HostNetworkAdapters, TheLoopbackWithItsAddressAndTablesInWalkOrder) {
    plat::NetworkTables t;
    ASSERT_EQ(plat::networkAdapterTable().query(t), 0);
    const uint32_t lo = if_nametoindex("lo");
    ASSERT_NE(lo, 0u) << "the host has no loopback interface";
    auto loopback = std::find_if(t.interfaces.begin(), t.interfaces.end(),
                                 [&](const plat::InterfaceRow& r) { return r.index == lo; });
    ASSERT_NE(loopback, t.interfaces.end());
    EXPECT_EQ(loopback->type, plat::kIfTypeLoopback);
    EXPECT_EQ(loopback->description, "lo");
    EXPECT_EQ(loopback->physicalAddress, std::vector<uint8_t>(6, 0));
    auto local = std::find_if(t.addresses.begin(), t.addresses.end(), [](const plat::IpAddressRow& r) {
        return r.address == std::array<uint8_t, 4>{127, 0, 0, 1};
    });
    ASSERT_NE(local, t.addresses.end());
    EXPECT_EQ(local->interfaceIndex, lo);
    EXPECT_EQ(local->netMask, (std::array<uint8_t, 4>{255, 0, 0, 0}));
    for (const plat::InterfaceRow& r : t.interfaces)
        EXPECT_EQ(r.index, if_nametoindex(r.description.c_str())) << r.description;
    EXPECT_TRUE(std::is_sorted(t.interfaces.begin(), t.interfaces.end(),
                               [](const auto& a, const auto& b) { return a.index < b.index; }));
    EXPECT_TRUE(std::is_sorted(t.addresses.begin(), t.addresses.end(),
                               [](const auto& a, const auto& b) { return a.address < b.address; }));
}

class Fixed : public plat::NetworkAdapterTable {
public:
    int query(plat::NetworkTables& t) override {
        t = {};
        t.interfaces.push_back({7, plat::kIfTypeEthernet, {1, 2, 3, 4, 5, 6}, "test"});
        return 0;
    }
};

TEST(NetworkAdapterTable, AnInstalledTableAnswersUntilItIsRemoved) {
    Fixed fixed;
    plat::NetworkTables t;
    {
        plat::ScopedNetworkAdapterTable use(fixed);
        ASSERT_EQ(plat::networkAdapterTable().query(t), 0);
        ASSERT_EQ(t.interfaces.size(), 1u);
        EXPECT_EQ(t.interfaces[0].description, "test");
    }
    EXPECT_NE(&plat::networkAdapterTable(), &fixed);
}

}  // namespace
