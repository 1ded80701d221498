/*
 * Turns the entry list of getifaddrs into sorted interface and address tables. A caller gets one
 * of three sources from networkAdapterTable: the host's table, an installed one, or a keeping
 * table in front of either. The keeping table looks up its source only when it has nothing kept,
 * so a table installed after that goes unseen until the next forget. Two atomics choose the
 * source, and a mutex guards the kept copy.
 */
#include "platform/sys/network_adapters.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace plat {
namespace {

uint32_t interfaceType(unsigned short hardwareType) {
    switch (hardwareType) {
    case ARPHRD_ETHER: return kIfTypeEthernet;
    case ARPHRD_LOOPBACK: return kIfTypeLoopback;
    case ARPHRD_PPP: return kIfTypePpp;
    default: return kIfTypeOther;
    }
}

std::array<uint8_t, 4> ipv4Bytes(const sockaddr* address) {
    std::array<uint8_t, 4> bytes{};
    if (address && address->sa_family == AF_INET)
        std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 4);
    return bytes;
}

class HostAdapterTable : public NetworkAdapterTable {
public:
    int query(NetworkTables& tables) override {
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0) return errno ? errno : 1;
        // getifaddrs gives an interface one entry per address; keying by index merges them into
        // one row and leaves the rows in ascending order.
        std::map<uint32_t, InterfaceRow> interfaces;
        std::vector<IpAddressRow> addresses;
        // The link entries carry their interface's index; an entry of another family takes it
        // from its link's entry by name, and asks the kernel (a socket each time) only without one.
        std::map<std::string, uint32_t> indexByName;
        for (const ifaddrs* a = list; a; a = a->ifa_next)
            if (a->ifa_name && a->ifa_addr && a->ifa_addr->sa_family == AF_PACKET)
                indexByName.emplace(a->ifa_name, uint32_t(reinterpret_cast<const sockaddr_ll*>(a->ifa_addr)->sll_ifindex));
        for (const ifaddrs* a = list; a; a = a->ifa_next) {
            if (!a->ifa_name) continue;
            const auto known = indexByName.find(a->ifa_name);
            const uint32_t index = known != indexByName.end() ? known->second : if_nametoindex(a->ifa_name);
            // if_nametoindex returns 0 when it finds no such interface, for example one removed
            // since the list was read.
            if (index == 0) continue;
            // The first entry creates the row, with type kIfTypeOther and no physical address
            // until a link entry fills them in.
            InterfaceRow& row = interfaces[index];
            row.index = index;
            row.description = a->ifa_name;
            if (a->ifa_addr && a->ifa_addr->sa_family == AF_PACKET) {
                const auto* link = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
                // The stated length can exceed the 8 bytes sll_addr holds: a 20-byte hardware
                // address is cut to its first 8.
                const size_t length = std::min<size_t>(link->sll_halen, sizeof link->sll_addr);
                row.type = interfaceType(link->sll_hatype);
                row.physicalAddress.assign(link->sll_addr, link->sll_addr + length);
            } else if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET) {
                addresses.push_back({ipv4Bytes(a->ifa_addr), ipv4Bytes(a->ifa_netmask), index});
            }
        }
        freeifaddrs(list);
        std::sort(addresses.begin(), addresses.end(),
                  [](const IpAddressRow& x, const IpAddressRow& y) { return x.address < y.address; });
        tables.interfaces.clear();
        for (auto& [index, row] : interfaces) tables.interfaces.push_back(std::move(row));
        tables.addresses = std::move(addresses);
        return 0;
    }
};

HostAdapterTable hostTable;
std::atomic<NetworkAdapterTable*> installed{nullptr};

NetworkAdapterTable& source() {
    NetworkAdapterTable* t = installed.load(std::memory_order_acquire);
    return t ? *t : hostTable;
}

// The tables of the source's first successful query since the last forget; a failed query is
// not kept, so the next one asks the source again.
class KeptTable : public NetworkAdapterTable {
public:
    int query(NetworkTables& tables) override {
        // Held during the source's query too, so threads that arrive together wait for one read
        // and share its result.
        std::lock_guard<std::mutex> guard(lock_);
        if (!kept_) {
            NetworkTables read;
            if (int r = source().query(read)) return r;
            kept_ = std::move(read);
        }
        tables = *kept_;
        return 0;
    }
    void forget() {
        std::lock_guard<std::mutex> guard(lock_);
        kept_.reset();
    }

private:
    std::mutex lock_;
    std::optional<NetworkTables> kept_;
};

KeptTable keptTable;
std::atomic<bool> keeping{false};

}  // namespace

NetworkAdapterTable& networkAdapterTable() {
    if (keeping.load(std::memory_order_acquire)) return keptTable;
    return source();
}

KeptNetworkTables::KeptNetworkTables() {
    // Clears again what a thread still holding the keeping table may have stored after the last
    // object went, before the flag sends callers there.
    keptTable.forget();
    keeping.store(true, std::memory_order_release);
}

KeptNetworkTables::~KeptNetworkTables() {
    // Lowered first, so new callers go to the source before the tables are dropped.
    keeping.store(false, std::memory_order_release);
    keptTable.forget();
}

void installNetworkAdapterTable(NetworkAdapterTable* replacement) {
    installed.store(replacement, std::memory_order_release);
}

}  // namespace plat
