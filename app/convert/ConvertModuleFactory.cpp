/*
 * Creates convert modules through a replaceable factory function; setting a null factory restores
 * the default, which makes a kstConvertModule.
 */
#include "iConvertModule.h"
#include "kstConvertModule.h"

namespace {

iConvertModule* NewConvertModule()
{
    return new kstConvertModule;
}

ConvertModuleFactory g_factory = &NewConvertModule;

}  // namespace

void SetConvertModuleFactory(ConvertModuleFactory factory)
{
    g_factory = factory ? factory : &NewConvertModule;
}

iConvertModule* CreateConvertModule()
{
    return g_factory();
}
