/*
 * Gives six skinned control classes one table each, keyed by window handle and built when its
 * accessor is first called. SkinChild and CreatePanel fetch or create entries there, and
 * SkinWindowProc and OnCmdMsg look them up again by the same handle.
 */
#include "SkinControlMaps.h"

#include "CSkinButton.h"
#include "CSkinEdit.h"
#include "CSkinPanel.h"
#include "CSkinSlider.h"
#include "CSkinStatic.h"
#include "kstCheckBox.h"

// Never destroyed: the objects may hold windows that outlive any exit order.
#define MVX_SKIN_MAP(Name, Type)                                                                                       \
    nMap<HWND, HWND, Type, Type&>& Name()                                                                              \
    {                                                                                                                  \
        static auto* map = new nMap<HWND, HWND, Type, Type&>;                                                          \
        return *map;                                                                                                   \
    }

// The map creates its elements itself, so each class must be complete here and not just declared.
MVX_SKIN_MAP(SkinButtons, CSkinButton)
MVX_SKIN_MAP(SkinCheckBoxes, kstCheckBox)
MVX_SKIN_MAP(SkinStatics, CSkinStatic)
MVX_SKIN_MAP(SkinEdits, CSkinEdit)
MVX_SKIN_MAP(SkinSliders, CSkinSlider)
MVX_SKIN_MAP(SkinPanels, CSkinPanel)
