/*
 * Creates the edit module through the installed factory, or returns null without one.
 */
#include "ShellNeighbours.h"

namespace {
EditModuleFactory g_editFactory = nullptr;
}

void SetEditModuleFactory(EditModuleFactory factory)
{
    g_editFactory = factory;
}

iEditModule* CreateEditModule()
{
    return g_editFactory ? g_editFactory() : nullptr;
}
