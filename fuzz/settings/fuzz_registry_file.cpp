// Registry file: any bytes are read line by line without harm, at most one skipped line per line, and
// whatever was read survives a save and a reload unchanged, the saved text reading back whole.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/os/registry_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vm::os::RegistryDocument doc;
    const std::size_t skipped = doc.parse(text);
    if (skipped > static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1) std::abort();
    vm::os::RegistryDocument again;
    if (again.parse(doc.serialize()) != 0) std::abort();
    if (again.keys().size() != doc.keys().size()) std::abort();
    for (const auto& key : doc.keys()) {
        for (const auto& [name, value] : key.values) {
            const vm::os::RegValue* v = again.find(key.path, name);
            if (!v || !(*v == value)) std::abort();
        }
    }
    return 0;
}
