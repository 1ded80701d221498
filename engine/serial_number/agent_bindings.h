// Object identifiers and variable bindings of the network agent's requests.
#pragma once

#include <cstdint>

#include "platform/sys/network_agent.h"

// Copies source into target (whose old identifiers are not released): 1, or 0 when memory ran
// out (the thread's last error is then 1).
int OidCopy(plat::snmp::ObjectId* target, const plat::snmp::ObjectId* source);
void OidFree(plat::snmp::ObjectId* oid);
// The difference of the first unequal components among the first min(n, a's length, b's
// length), else 0.
int OidNCompare(const plat::snmp::ObjectId* a, const plat::snmp::ObjectId* b, uint32_t n);
// Releases the binding's name and the value it owns; the value becomes NULL.
void VarBindFree(plat::snmp::VarBind* binding);
