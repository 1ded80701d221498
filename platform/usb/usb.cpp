/*
 * Holds the process-wide choice of host and links device tree nodes by index into one vector.
 */
#include "platform/usb/usb.h"

#include <atomic>

#include "platform/usb/sysfs_host.h"

namespace plat::usb {
namespace {

std::atomic<Host*> installed{nullptr};

}  // namespace

DeviceTree::DeviceTree() { nodes.push_back(DevNode{}); }

int DeviceTree::add(int parent, DevNode node) {
    const int index = static_cast<int>(nodes.size());
    node.parent = parent;
    node.child = node.sibling = -1;
    nodes.push_back(std::move(node));
    // The link pointer is taken after push_back, which may move the nodes. It then steps along the
    // siblings to the first empty link.
    int* link = &nodes[static_cast<std::size_t>(parent)].child;
    while (*link >= 0) link = &nodes[static_cast<std::size_t>(*link)].sibling;
    *link = index;
    return index;
}

Host& host() {
    static SysfsHost sysfs;
    Host* h = installed.load(std::memory_order_acquire);
    return h ? *h : sysfs;
}

void installHost(Host* replacement) { installed.store(replacement, std::memory_order_release); }

}  // namespace plat::usb
