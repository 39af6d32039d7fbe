// Loads the ratbag library as the client does, asks it for the mice once
// and ends at once: the test that runs it times how long the end takes
// with a daemon that answers slowly or not at all.

#include "contract/device_contract.h"
#include "contract/hx_abi.h"

#include <cstdio>
#include <dlfcn.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto* devices = reinterpret_cast<HxDevicesEntry*>(dlsym(library, "hxDevices"));
    if (!devices)
        return 2;
    HxDeviceFilter filter{};
    filter.words[0] = hxcontract::kFilterWord0;
    filter.words[1] = hxcontract::kFilterWord1;
    std::vector<uint8_t> block(4096, 0);
    const int status = devices(filter, block.data(), int(block.size()));
    std::printf("hxDevices %d\n", status);
    std::fflush(stdout);
    return 0;  // the library's end runs from here on
}
