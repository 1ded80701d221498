// The network management agent that answers MIB-II object requests about the computer's network
// adapters: a stand-in that serves ifNumber, the ifTable columns ifIndex, ifDescr, ifType and
// ifPhysAddress, and the ipAddrTable columns ipAdEntAddr, ipAdEntIfIndex and ipAdEntNetMask from
// networkAdapterTable(), read anew for every request (once per run while a run keeps them), in
// object-identifier order. Tests may install an agent of their own, or none.
//
// Identifiers and values are plain records whose memory the agent and its caller share: both
// allocate and release it with allocate() and release().
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::snmp {

// Value types.
inline constexpr uint8_t kInteger = 0x02;
inline constexpr uint8_t kOctetString = 0x04;
inline constexpr uint8_t kNull = 0x05;
inline constexpr uint8_t kObjectIdentifier = 0x06;
inline constexpr uint8_t kSequence = 0x30;
inline constexpr uint8_t kIpAddress = 0x40;
inline constexpr uint8_t kOpaque = 0x44;
inline constexpr uint8_t kEndOfMibView = 0x82;  // a get-next past the last object

inline constexpr uint8_t kGetNext = 0xA1;
inline constexpr int32_t kNoError = 0;
inline constexpr int32_t kGeneralError = 5;

struct ObjectId {
    uint32_t length = 0;
    uint32_t* ids = nullptr;
};

struct Octets {
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    bool dynamic = false;  // the value owns bytes
};

struct Value {
    uint8_t type = kNull;
    int32_t number = 0;  // kInteger
    Octets octets;       // kOctetString, kIpAddress, kOpaque, kSequence
    ObjectId object;     // kObjectIdentifier
};

struct VarBind {
    ObjectId name;
    Value value;
};

struct VarBindList {
    VarBind* list = nullptr;
    uint32_t length = 0;
};

// Zeroed memory; nullptr when there is none.
void* allocate(std::size_t bytes);
void release(void* block);

// The calling thread's last error code.
void setLastError(uint32_t code);
uint32_t lastError();

class Agent {
public:
    virtual ~Agent() = default;
    // startTick: the caller's millisecond tick at start. false when the agent cannot start.
    virtual bool init(uint32_t startTick) = 0;
    // Answers each binding in place: a get-next replaces its name by the next object's and its
    // value by that object's value, releasing what they held; past the last object the name
    // stays and the value is kEndOfMibView. false (errorStatus set, errorIndex the failing
    // binding from 1 or 0) when the request failed.
    virtual bool query(uint8_t requestType, VarBindList& bindings, int32_t& errorStatus, int32_t& errorIndex) = 0;
};

// The agent to use: the stand-in, the installed one, or nullptr when a test installed none.
Agent* loadAgent();
// The stand-in itself, whatever is installed (for test agents that wrap it).
Agent& standInAgent();

// Installs an agent for the lifetime of the object; nullptr stands for no agent at all.
class ScopedAgent {
public:
    explicit ScopedAgent(Agent* replacement);
    ~ScopedAgent();
    ScopedAgent(const ScopedAgent&) = delete;
    ScopedAgent& operator=(const ScopedAgent&) = delete;
};

}  // namespace plat::snmp
