#include "iConvertModule.h"

namespace {
ConvertModuleFactory g_factory = nullptr;
}

void SetConvertModuleFactory(ConvertModuleFactory factory)
{
    g_factory = factory;
}

iConvertModule* CreateConvertModule()
{
    return g_factory ? g_factory() : nullptr;
}
