/*
 * Answers get-next requests by building a sorted map from object identifier to value out of the
 * current adapter tables, then moving each binding on to the entry after its name. Names and
 * values written into a binding are fresh blocks from allocate, and what the binding held before
 * is released, so its old pointers must also come from there. A caller walks the whole view by
 * sending each returned name back until it gets kEndOfMibView. Agent selection uses a pointer and
 * a separate flag, and the last error code is kept per thread.
 */
#include "platform/sys/network_agent.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/sys/network_adapters.h"

namespace plat::snmp {
namespace {

using Oid = std::vector<uint32_t>;

// What the view holds for one object.
struct Object {
    uint8_t type = kNull;
    int32_t number = 0;
    std::vector<uint8_t> bytes;
};

const Oid kIfNumber = {1, 3, 6, 1, 2, 1, 2, 1, 0};
const Oid kIfEntry = {1, 3, 6, 1, 2, 1, 2, 2, 1};
const Oid kIpAddrEntry = {1, 3, 6, 1, 2, 1, 4, 20, 1};

// Appends column and row index to the entry: column 2 of interface 3 becomes
// 1.3.6.1.2.1.2.2.1.2.3.
Oid under(const Oid& entry, uint32_t column, const std::vector<uint32_t>& index) {
    Oid oid = entry;
    oid.push_back(column);
    oid.insert(oid.end(), index.begin(), index.end());
    return oid;
}

Object integer(int64_t v) { return {kInteger, static_cast<int32_t>(v), {}}; }
Object octets(uint8_t type, const uint8_t* data, std::size_t n) { return {type, 0, std::vector<uint8_t>(data, data + n)}; }

std::map<Oid, Object> viewOf(const NetworkTables& t) {
    // Vectors compare number by number, which is object-identifier order, so a walk gives one
    // column for all rows before the next column.
    std::map<Oid, Object> view;
    view[kIfNumber] = integer(static_cast<int64_t>(t.interfaces.size()));
    for (const InterfaceRow& row : t.interfaces) {
        const std::vector<uint32_t> index = {row.index};
        view[under(kIfEntry, 1, index)] = integer(row.index);
        const auto* text = reinterpret_cast<const uint8_t*>(row.description.data());
        view[under(kIfEntry, 2, index)] = octets(kOctetString, text, row.description.size());
        view[under(kIfEntry, 3, index)] = integer(row.type);
        view[under(kIfEntry, 6, index)] = octets(kOctetString, row.physicalAddress.data(), row.physicalAddress.size());
    }
    for (const IpAddressRow& row : t.addresses) {
        const std::vector<uint32_t> index(row.address.begin(), row.address.end());
        view[under(kIpAddrEntry, 1, index)] = octets(kIpAddress, row.address.data(), 4);
        view[under(kIpAddrEntry, 2, index)] = integer(row.interfaceIndex);
        view[under(kIpAddrEntry, 3, index)] = octets(kIpAddress, row.netMask.data(), 4);
    }
    return view;
}

void releaseValue(Value& v) {
    // Octets are freed only if the value owns them; identifier memory is freed in every case.
    if (v.octets.dynamic) release(v.octets.bytes);
    release(v.object.ids);
    v = Value{};
}

bool store(VarBind& b, const Oid& name, const Object& o) {
    auto* ids = static_cast<uint32_t*>(allocate(name.size() * sizeof(uint32_t)));
    auto* bytes = o.bytes.empty() ? nullptr : static_cast<uint8_t*>(allocate(o.bytes.size()));
    // Both blocks are obtained before the binding is touched, so running out of memory leaves it
    // as it was.
    if (!ids || (!o.bytes.empty() && !bytes)) {
        release(ids);
        release(bytes);
        return false;
    }
    std::memcpy(ids, name.data(), name.size() * sizeof(uint32_t));
    if (bytes) std::memcpy(bytes, o.bytes.data(), o.bytes.size());
    release(b.name.ids);
    b.name = {static_cast<uint32_t>(name.size()), ids};
    releaseValue(b.value);
    b.value.type = o.type;
    b.value.number = o.number;
    // An empty value has null bytes and is marked as not owned, so releaseValue has nothing to
    // free.
    b.value.octets = {bytes, static_cast<uint32_t>(o.bytes.size()), bytes != nullptr};
    return true;
}

class AdapterTableAgent : public Agent {
public:
    bool init(uint32_t) override { return true; }
    bool query(uint8_t requestType, VarBindList& bindings, int32_t& errorStatus, int32_t& errorIndex) override {
        // Set up front for the early failure returns; index 0 means that no single binding is to
        // blame.
        errorStatus = kGeneralError;
        errorIndex = 0;
        NetworkTables tables;
        if (requestType != kGetNext || networkAdapterTable().query(tables) != 0) return false;
        const std::map<Oid, Object> view = viewOf(tables);
        for (uint32_t i = 0; i < bindings.length; ++i) {
            VarBind& b = bindings.list[i];
            const Oid name(b.name.ids, b.name.ids + b.name.length);
            // Finds the first name strictly greater, so the given name need not exist: an empty
            // one leads to ifNumber.
            auto next = view.upper_bound(name);
            if (next == view.end()) {
                releaseValue(b.value);
                b.value.type = kEndOfMibView;
            } else if (!store(b, next->first, next->second)) {
                // Counted from 1; the bindings before this one have already been rewritten.
                errorIndex = static_cast<int32_t>(i + 1);
                return false;
            }
        }
        errorStatus = kNoError;
        return true;
    }
};

AdapterTableAgent standIn;
std::atomic<Agent*> installed{nullptr};
// Kept apart from the pointer because a null installed agent is a valid choice, meaning none.
std::atomic<bool> replaced{false};
thread_local uint32_t lastErrorCode = 0;

}  // namespace

// Asking for at least one byte means a null result always signals failure, even for a request of
// 0.
void* allocate(std::size_t bytes) { return std::calloc(bytes ? bytes : 1, 1); }

void release(void* block) { std::free(block); }

void setLastError(uint32_t code) { lastErrorCode = code; }

uint32_t lastError() { return lastErrorCode; }

Agent& standInAgent() { return standIn; }

Agent* loadAgent() { return replaced.load(std::memory_order_acquire) ? installed.load() : &standIn; }

ScopedAgent::ScopedAgent(Agent* replacement) {
    // Stored before the flag is raised, so a thread that sees the flag also sees this pointer.
    installed.store(replacement);
    replaced.store(true, std::memory_order_release);
}

ScopedAgent::~ScopedAgent() {
    replaced.store(false, std::memory_order_release);
    installed.store(nullptr);
}

}  // namespace plat::snmp
