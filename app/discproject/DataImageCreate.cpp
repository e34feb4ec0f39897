// The data road of the archive module: the tracks' files handed to the burn
// library as a file list, which writes them into an ISO 9660 image.
#include "kstArchiveModule.h"
#include "nLogger.h"

bool kstArchiveModule::DataImageCreate()
{
    if (g_Logger)
        g_Logger->Log("DataImageCreate");
    return false;
}
