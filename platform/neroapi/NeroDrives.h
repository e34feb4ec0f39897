// The drives the stand-in offers and the devices NeroOpenDevice hands out.
#pragma once

#include <string>

#define NERO_IMAGE_DRIVE_NAME "IMAGEDRIVE"

struct NeroOpenedDevice {
    std::string name;
    bool imageDrive;  // burns into a file the user chooses
};

// The device behind a handle; 0 for a handle NeroOpenDevice did not give.
NeroOpenedDevice* NeroDeviceOf(void* handle);
