// The computer's identity: its name and the workgroup it belongs to. Linux has no workgroup, so
// the group is the platform setting Workgroup. Tests install a provider of their own.
#pragma once

#include <string>

namespace plat {

struct ComputerNames {
    std::string computer;
    std::string group;
};

class ComputerIdentity {
public:
    virtual ~ComputerIdentity() = default;
    // 0 with both names filled, or a non-zero error code (names unchanged).
    virtual int query(ComputerNames& names) = 0;
};

// The provider in use: host name and the Workgroup setting (default "WORKGROUP"), unless a test
// installed another.
ComputerIdentity& computerIdentity();
// Installs a provider for the whole process; nullptr restores the system's.
void installComputerIdentity(ComputerIdentity* replacement);

// Installs a provider for the lifetime of the object (tests).
class ScopedComputerIdentity {
public:
    explicit ScopedComputerIdentity(ComputerIdentity& c) { installComputerIdentity(&c); }
    ~ScopedComputerIdentity() { installComputerIdentity(nullptr); }
    ScopedComputerIdentity(const ScopedComputerIdentity&) = delete;
    ScopedComputerIdentity& operator=(const ScopedComputerIdentity&) = delete;
};

}  // namespace plat
