/*
 * Copies, compares and frees object identifiers and variable bindings. OidCopy gives the target an
 * array of its own, which OidFree and VarBindFree later release.
 */
#include "engine/serial_number/agent_bindings.h"

#include <algorithm>
#include <cstring>

namespace snmp = plat::snmp;

int OidCopy(snmp::ObjectId* target, const snmp::ObjectId* source) {
    auto* ids = static_cast<uint32_t*>(snmp::allocate(source->length * sizeof(uint32_t)));
    if (!ids) {
        snmp::setLastError(1);
        return 0;
    }
    if (source->length) std::memcpy(ids, source->ids, source->length * sizeof(uint32_t));
    target->ids = ids;
    target->length = source->length;
    return 1;
}

void OidFree(snmp::ObjectId* oid) {
    snmp::release(oid->ids);
    oid->ids = nullptr;
    oid->length = 0;
}

int OidNCompare(const snmp::ObjectId* a, const snmp::ObjectId* b, uint32_t n) {
    // The shortest length bounds the loop, so a name that is only a prefix of the other compares
    // equal; a caller to whom that matters must check the lengths first, as InColumn does.
    const uint32_t count = std::min({n, a->length, b->length});
    for (uint32_t i = 0; i < count; ++i)
        if (a->ids[i] != b->ids[i]) return static_cast<int>(a->ids[i] - b->ids[i]);
    return 0;
}

void VarBindFree(snmp::VarBind* binding) {
    OidFree(&binding->name);
    snmp::Value& v = binding->value;
    switch (v.type) {
    case snmp::kOctetString:
    case snmp::kSequence:
    case snmp::kIpAddress:
    case snmp::kOpaque:
        // Bytes not marked dynamic are not the binding's to release; its pointer to them is just
        // dropped below.
        if (v.octets.dynamic) snmp::release(v.octets.bytes);
        break;
    case snmp::kObjectIdentifier:
        OidFree(&v.object);
        break;
    default:
        break;
    }
    v = snmp::Value{};
}
