// An accelerator table: keys without modifiers that give a command as a click on its control
// would, whether or not that control is enabled or visible.
#pragma once

#include <map>

namespace plat::ui {

class AcceleratorTable {
public:
    AcceleratorTable() = default;
    AcceleratorTable(std::initializer_list<std::pair<const int, int>> keyToCommand) : map_(keyToCommand) {}
    // The command of key, 0 for none.
    int command(int key) const {
        auto it = map_.find(key);
        return it == map_.end() ? 0 : it->second;
    }
    bool empty() const { return map_.empty(); }

private:
    std::map<int, int> map_;
};

}  // namespace plat::ui
