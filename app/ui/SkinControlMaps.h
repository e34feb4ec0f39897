// The skinned control objects of the skin engine, one per window handle,
// made in their map the first time a handle needs one and kept until the
// process ends. A handle the system reuses for a new window finds the same
// object, which then subclasses the new window.
#pragma once

#include "nMap.h"

#include <windows.h>

class CSkinButton;
class kstCheckBox;
class CSkinStatic;
class CSkinEdit;
class CSkinSlider;
class CSkinPanel;

nMap<HWND, HWND, CSkinButton, CSkinButton&>& SkinButtons();
nMap<HWND, HWND, kstCheckBox, kstCheckBox&>& SkinCheckBoxes();
nMap<HWND, HWND, CSkinStatic, CSkinStatic&>& SkinStatics();
nMap<HWND, HWND, CSkinEdit, CSkinEdit&>& SkinEdits();
nMap<HWND, HWND, CSkinSlider, CSkinSlider&>& SkinSliders();
nMap<HWND, HWND, CSkinPanel, CSkinPanel&>& SkinPanels();
