// Driving the program's dialogs as a user would, by messages, and reading
// the registry back through Wine's own reg.exe.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CommandOutput.h"
#include "nLogger.h"

namespace dialogdriver {

// A path under the fixture folder (MVX_FIXTURE_DIR, a Unix path) as Wine
// names it: "Z:" and backslashes.
inline std::string FixturePath(const std::string& relative)
{
    const char* fixtures = getenv("MVX_FIXTURE_DIR");
    std::string path = std::string("Z:") + (fixtures ? fixtures : "") + "/" + relative;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// The install tree's skins (the shipped pictures, drawn for people) and the
// tests' skin (every state one flat colour), under the fixture folder.
const char* const kDistSkins = "../dist/skin";
const char* const kTestSkins = "../testskin";

// Calls pixel(x, y, colour) for every pixel of a skin picture; false when
// the picture cannot be loaded.
template <typename Visit> bool VisitSkinPicture(const std::string& path, Visit pixel)
{
    HBITMAP map = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!map)
        return false;
    BITMAP info;
    GetObject(map, sizeof info, &info);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, map);
    for (int y = 0; y < info.bmHeight; ++y)
        for (int x = 0; x < info.bmWidth; ++x)
            pixel(x, y, GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(map);
    return true;
}

inline std::string SkinPicturePath(const char* skins, const char* element, const char* state)
{
    std::string name = element;
    if (state && std::string(state) != "NORMAL")
        name = name + "_" + state;
    return FixturePath(std::string(skins) + "/english_pro_tv/") + name + ".bmp";
}

// The centre of a zone in a skins folder's English skin: the mean of the
// zone map's pixels whose gray level is the zone id.
inline bool SkinZoneCentre(const char* element, int zone, POINT& centre, const char* skins = kDistSkins)
{
    long sumX = 0, sumY = 0, count = 0;
    VisitSkinPicture(SkinPicturePath(skins, element, "ZONES"), [&](int x, int y, COLORREF pixel) {
        if (GetRValue(pixel) == zone && GetGValue(pixel) == zone) {
            sumX += x;
            sumY += y;
            ++count;
        }
    });
    if (!count)
        return false;
    centre = {static_cast<LONG>(sumX / count), static_cast<LONG>(sumY / count)};
    return true;
}

// The colour (0xRRGGBB) of a state picture of the English skin at a point,
// or CLR_INVALID when there is none.
inline unsigned SkinPictureColour(const char* element, const char* state, POINT at, const char* skins = kDistSkins)
{
    unsigned colour = CLR_INVALID;
    VisitSkinPicture(SkinPicturePath(skins, element, state), [&](int x, int y, COLORREF pixel) {
        if (x == at.x && y == at.y)
            colour = (GetRValue(pixel) << 16) | (GetGValue(pixel) << 8) | GetBValue(pixel);
    });
    return colour;
}

inline HWND Item(HWND dialog, int id)
{
    return GetDlgItem(dialog, id);
}

inline std::string Text(HWND window)
{
    char text[1024] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

inline std::string ItemText(HWND dialog, int id)
{
    return Text(Item(dialog, id));
}

inline void Click(HWND dialog, int id)
{
    SendMessageA(Item(dialog, id), BM_CLICK, 0, 0);
}

// Typing into an edit: it has the focus while its text changes.
inline void Type(HWND dialog, int id, const char* text)
{
    HWND edit = Item(dialog, id);
    SetFocus(edit);
    SetWindowTextA(edit, text);
}

// Picks the item of a command combo box whose data is the command, as the
// end of a drop-down choice does.
inline bool Choose(HWND dialog, int comboId, UINT command)
{
    HWND combo = Item(dialog, comboId);
    int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (static_cast<UINT>(SendMessageA(combo, CB_GETITEMDATA, i, 0)) != command)
            continue;
        SendMessageA(combo, CB_SETCURSEL, i, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
        return true;
    }
    return false;
}

inline std::vector<std::string> ComboTexts(HWND combo)
{
    std::vector<std::string> texts;
    int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[512] = "";
        SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

inline std::vector<std::string> LogTexts(nLogger& log, int from = 0)
{
    std::vector<std::string> texts;
    for (int i = from; i < log.GetCount(); ++i)
        texts.push_back(log.GetItemText(i, 0));
    return texts;
}

inline int CountOf(const std::vector<std::string>& texts, const std::string& text)
{
    int n = 0;
    for (const std::string& t : texts)
        n += t == text;
    return n;
}

// What `reg query "<ROOT\key>" /v <value>` prints.
inline std::string RegQuery(const std::string& key, const std::string& value)
{
    return mvxtest::commandOutput("reg.exe query \"" + key + "\" /v " + value);
}

// The same of a key under HKEY_CURRENT_USER.
inline std::string RegQueryUser(const std::string& key, const std::string& value)
{
    return RegQuery("HKCU\\" + key, value);
}

}  // namespace dialogdriver
