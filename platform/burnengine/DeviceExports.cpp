// SetUseInternal and GetInformations. The program keeps the device list it
// was handed and never frees it, so every list handed out stays valid until
// the library is unloaded; each call hands out a fresh one, read anew from
// the registry.
#include <windows.h>

#include <memory>
#include <mutex>
#include <vector>

#include <vexaburn.h>

#include "StandinRegistry.h"

namespace {

// One list with the devices and names it points at.
struct DeviceListBlock {
    BurnDeviceList list;
    std::vector<std::string> names;
    std::vector<BurnDevice> records;
    std::vector<BurnDevice*> pointers;
};

std::mutex g_listsLock;
std::vector<std::unique_ptr<DeviceListBlock>> g_lists;

}  // namespace

extern "C" int __stdcall SetUseInternal(int useInternal)
{
    StandinWriteNumber("UseInternal", static_cast<unsigned>(useInternal));
    return 0;
}

extern "C" int __stdcall GetInformations(BurnDeviceList** list)
{
    if (!list)
        return -1;
    std::vector<StandinDevice> devices = StandinReadDevices();
    std::unique_ptr<DeviceListBlock> block(new DeviceListBlock);
    block->names.reserve(devices.size());
    block->records.resize(devices.size());
    for (size_t i = 0; i < devices.size(); ++i) {
        block->names.push_back(devices[i].name);
        BurnDevice& record = block->records[i];
        record.name = block->names.back().c_str();
        record.reserved = 0;
        for (int f = 0; f < 6; ++f)
            record.*kBurnCapabilities[f].flag = devices[i].flags[f];
        block->pointers.push_back(&record);
    }
    block->list.devices = block->pointers.empty() ? 0 : block->pointers.data();
    block->list.count = static_cast<int32_t>(devices.size());
    std::lock_guard<std::mutex> lock(g_listsLock);
    *list = &block->list;
    g_lists.push_back(std::move(block));
    return 0;
}
