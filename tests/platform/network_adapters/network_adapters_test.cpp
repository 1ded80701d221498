/*
 * Checks the host's adapter tables against what the system itself reports, then swaps in made-up
 * tables to test how queries are routed and kept. A scoped object installs a replacement that
 * networkAdapterTable() returns until the scope ends. While a KeptNetworkTables object lives, the
 * first successful query is kept and answers the later ones, from other threads too. The counting
 * table makes this visible by giving its query number as the interface index.
 */
#include "platform/sys/network_adapters.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(HostNetworkAdapters, TheLoopbackWithItsAddressAndTablesInWalkOrder) {
    plat::NetworkTables t;
    ASSERT_EQ(plat::networkAdapterTable().query(t), 0);
    // An index of 0 means that there is no such interface.
    const uint32_t lo = if_nametoindex("lo");
    ASSERT_NE(lo, 0u) << "the host has no loopback interface";
    auto loopback = std::find_if(t.interfaces.begin(), t.interfaces.end(),
                                 [&](const plat::InterfaceRow& r) { return r.index == lo; });
    ASSERT_NE(loopback, t.interfaces.end());
    EXPECT_EQ(loopback->type, plat::kIfTypeLoopback);
    EXPECT_EQ(loopback->description, "lo");
    // The loopback has an address of six zero bytes here, not an empty one.
    EXPECT_EQ(loopback->physicalAddress, std::vector<uint8_t>(6, 0));
    auto local = std::find_if(t.addresses.begin(), t.addresses.end(), [](const plat::IpAddressRow& r) {
        return r.address == std::array<uint8_t, 4>{127, 0, 0, 1};
    });
    ASSERT_NE(local, t.addresses.end());
    EXPECT_EQ(local->interfaceIndex, lo);
    EXPECT_EQ(local->netMask, (std::array<uint8_t, 4>{255, 0, 0, 0}));
    // The description has to be the system's own interface name, or it would not lead back to the
    // same index.
    for (const plat::InterfaceRow& r : t.interfaces)
        EXPECT_EQ(r.index, if_nametoindex(r.description.c_str())) << r.description;
    EXPECT_TRUE(std::is_sorted(t.interfaces.begin(), t.interfaces.end(),
                               [](const auto& a, const auto& b) { return a.index < b.index; }));
    // The bytes are compared from the first one on, which gives the numeric order of the
    // addresses.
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
    // Compares identity and not content: once the scope has ended, queries no longer reach the
    // local object.
    EXPECT_NE(&plat::networkAdapterTable(), &fixed);
}

// Answers with its number of queries as the interface's index; fails while told to.
class Counting : public plat::NetworkAdapterTable {
public:
    int query(plat::NetworkTables& t) override {
        // Counted before the failure check, so a failed query uses up a number as well.
        ++queries;
        if (failing) return 5;
        t = {};
        t.interfaces.push_back({static_cast<uint32_t>(queries), plat::kIfTypeEthernet, {1, 2, 3, 4, 5, 6}, "test"});
        return 0;
    }
    // Atomic because the threads of a run may get here at the same time.
    std::atomic<int> queries{0};
    bool failing = false;
};

// Returns 0 for a failed query, which cannot be mistaken for an answer, as the counting table
// starts at 1.
uint32_t IndexNow() {
    plat::NetworkTables t;
    return plat::networkAdapterTable().query(t) == 0 ? t.interfaces.at(0).index : 0;
}

TEST(KeptNetworkTables, ARunReadsTheAdaptersOnceAndTheNextRunAnew) {
    Counting counting;
    plat::ScopedNetworkAdapterTable use(counting);
    EXPECT_EQ(IndexNow(), 1u);
    EXPECT_EQ(IndexNow(), 2u) << "outside a run every query reads the adapters";
    {
        plat::KeptNetworkTables run;
        std::vector<std::thread> drives;
        std::vector<uint32_t> seen(16);
        // The vector has its full size beforehand and each thread writes its own element, so the
        // threads need no lock for the results.
        for (size_t i = 0; i < seen.size(); ++i) drives.emplace_back([&seen, i] { seen[i] = IndexNow(); });
        for (auto& d : drives) d.join();
        // Two queries came before the run, so its single read is the third and all sixteen threads
        // see 3.
        EXPECT_EQ(seen, std::vector<uint32_t>(16, 3u));
        EXPECT_EQ(counting.queries, 3);
    }
    EXPECT_EQ(IndexNow(), 4u) << "nothing is kept after the run";
    plat::KeptNetworkTables next;
    EXPECT_EQ(IndexNow(), 5u) << "a run never takes what an earlier one read";
    EXPECT_EQ(IndexNow(), 5u);
}

TEST(KeptNetworkTables, AFailedQueryIsNotKept) {
    Counting counting;
    plat::ScopedNetworkAdapterTable use(counting);
    plat::KeptNetworkTables run;
    counting.failing = true;
    plat::NetworkTables t;
    EXPECT_EQ(plat::networkAdapterTable().query(t), 5);
    counting.failing = false;
    // The failed query was number 1. The next one reaches the adapters again as number 2, and that
    // answer is then kept.
    EXPECT_EQ(IndexNow(), 2u);
    EXPECT_EQ(IndexNow(), 2u);
}

}  // namespace
