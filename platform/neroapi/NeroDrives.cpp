// The drive list: the virtual recorder's devices that write the asked
// media, then the image drive; or the names the test mode scripts.
#include "NeroDrives.h"

#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <set>
#include <vector>

#include <neroapi.h>

#include "NeroScript.h"
#include "VirtualRecorder.h"

namespace {

// Held around lookup, insert and erase on g_devices, so calls from several threads do not corrupt
// the set.
std::mutex g_devicesLock;
// The devices now open. A handle is the device's own address, and membership here is what makes it
// valid.
std::set<NeroOpenedDevice*> g_devices;

struct OfferedDrive {
    std::string name;
    uint32_t media;
    uint64_t capacity;
};

std::vector<OfferedDrive> OfferedDrives(uint32_t wanted)
{
    std::vector<OfferedDrive> offered;
    std::vector<std::string> scripted;
    // A scripted list replaces the whole offer: neither the wanted media nor the image drive is
    // applied to it.
    if (NeroScriptDrives(&scripted)) {
        for (const std::string& name : scripted)
            offered.push_back({name, NERO_MEDIA_CD | NERO_MEDIA_DVD, 0});
        return offered;
    }
    for (const RecorderDrive& drive : RecorderDrives()) {
        uint32_t media = (drive.WritesCD() ? NERO_MEDIA_CD : 0) | (drive.WritesDVD() ? NERO_MEDIA_DVD : 0);
        // A drive that writes neither CD nor DVD is dropped even when wanted is 0, which otherwise
        // lets everything through. A CD-only drive is dropped when only DVD is wanted.
        if (media && (!wanted || (media & wanted)))
            offered.push_back({drive.name, media, drive.mediumBytes});
    }
    offered.push_back({NERO_IMAGE_DRIVE_NAME, NERO_MEDIA_CD | NERO_MEDIA_DVD, 0});
    return offered;
}

}  // namespace

// The handle is compared by address and not dereferenced, so a closed or foreign one can be looked
// up and yields 0.
NeroOpenedDevice* NeroDeviceOf(void* handle)
{
    std::lock_guard<std::mutex> lock(g_devicesLock);
    NeroOpenedDevice* device = static_cast<NeroOpenedDevice*>(handle);
    return g_devices.count(device) ? device : 0;
}

extern "C" NeroDriveList* NERO_CALL NeroGetAvailableDrivesEx(uint32_t mediaTypes, void*)
{
    std::vector<OfferedDrive> offered = OfferedDrives(mediaTypes);
    // Room for at least one entry is allocated even when nothing is offered; count then stays 0.
    size_t entries = offered.empty() ? 1 : offered.size();
    size_t size = offsetof(NeroDriveList, drives) + entries * sizeof(NeroDriveInfo);
    NeroDriveList* list = static_cast<NeroDriveList*>(calloc(1, size));
    if (!list)
        return 0;
    list->count = static_cast<uint32_t>(offered.size());
    for (size_t i = 0; i < offered.size(); ++i) {
        NeroDriveInfo& info = list->drives[i];
        // calloc zeroed the entry, so copying at most size - 1 characters leaves the name
        // terminated.
        strncpy(info.name, offered[i].name.c_str(), sizeof info.name - 1);
        info.index = static_cast<int32_t>(i);
        info.mediaTypes = offered[i].media;
        info.capacityKB = static_cast<uint32_t>(offered[i].capacity / 1024);
    }
    return list;
}

extern "C" NeroDeviceHandle NERO_CALL NeroOpenDevice(const NeroDriveInfo* drive)
{
    if (!drive)
        return 0;
    std::string name(drive->name, strnlen(drive->name, sizeof drive->name));
    bool known = false;
    // The name is checked against a fresh, unfiltered offer, so a drive that has gone since the
    // list was made is refused.
    for (const OfferedDrive& offered : OfferedDrives(0))
        known = known || offered.name == name;
    if (!known)
        return 0;
    NeroOpenedDevice* device = new NeroOpenedDevice{name, name.find(NERO_IMAGE_DRIVE_NAME) != std::string::npos};
    std::lock_guard<std::mutex> lock(g_devicesLock);
    g_devices.insert(device);
    return device;
}

extern "C" void NERO_CALL NeroCloseDevice(NeroDeviceHandle handle)
{
    std::lock_guard<std::mutex> lock(g_devicesLock);
    NeroOpenedDevice* device = static_cast<NeroOpenedDevice*>(handle);
    // erase returns 0 for a handle that is not in the set, so null or a second close deletes
    // nothing.
    if (g_devices.erase(device))
        delete device;
}
