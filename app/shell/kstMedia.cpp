/*
 * Shows a media file by name in column 0 and by its stored path in other columns, plays it through
 * the application object and archives its path.
 */
#include "kstMedia.h"

#include <shlwapi.h>

#include "iArchive.h"
#include "kstApp.h"

kstMedia::kstMedia() = default;
kstMedia::~kstMedia() = default;

void kstMedia::SetPath(const char* path)
{
    m_Path = path;
}

const char* kstMedia::GetText(int column)
{
    if (column == 0)
        return PathFindFileNameA(m_Path);
    return m_Path;
}

void kstMedia::Edit(int)
{
    if (g_pApp)
        g_pApp->PlayFile(m_Path);
}

void kstMedia::Serialize(iArchive* archive)
{
    archive->SerializeItem("Path", &m_Path);
}
