// Files dropped on the window: the names of one drop, kept whole. The same on every system; the
// window layer of each fills it from its own drop protocol.
#include "platform.h"

#include <vector>

struct platform_drop {
    std::vector<std::string> names;
};

platform_drop *platform_drop_new() {
    return new platform_drop;
}
void platform_drop_add(platform_drop *drop, const std::string &name) {
    drop->names.push_back(name);
}
uint32_t platform_drop_count(const platform_drop *drop) {
    return drop ? uint32_t(drop->names.size()) : 0;
}
const std::string *platform_drop_name(const platform_drop *drop, uint32_t index) {
    return drop && index < drop->names.size() ? &drop->names[index] : nullptr;
}
void platform_drop_finish(platform_drop *drop) {
    delete drop;
}
