/*
 * Supplies the disc-project tests with fixture paths, file helpers, a host with scripted answers
 * and ready-made project requests. A TestHost empties its output folder and registers itself as
 * the current host until it is destroyed, so lifetimes of two hosts must not overlap. A
 * ProjectRequest takes its image path from such a host and refers to the caller's tracks, which
 * have to outlive it.
 */
#include "DiscTestSupport.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "TestFiles.h"

namespace disctest {

std::string In(const std::string& name)
{
    return mvxtest::fixturePath("discproject", "in/" + name);
}

std::string Out(const std::string& name)
{
    return mvxtest::fixturePath("discproject", "out/" + name);
}

void RemoveTree(const std::string& folder)
{
    std::string from = folder;
    // SHFileOperationA reads pFrom as a list closed by an empty name, so a second null must follow
    // the one c_str() supplies.
    from.push_back('\0');
    SHFILEOPSTRUCTA op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    ::SHFileOperationA(&op);
}

bool FileExists(const std::string& path)
{
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int CountFiles(const std::string& pattern)
{
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    // FindFirstFileA has already delivered one match, so counting comes before asking for the
    // next; matching folders count too.
    do
        ++count;
    while (::FindNextFileA(search, &found));
    ::FindClose(search);
    return count;
}

TestHost::TestHost(const std::string& folder)
    : m_Item(Out(folder + "/item")), m_Temp(Out(folder + "/temp")), m_Image(Out(folder + "/image"))
{
    // The parent comes first because CreateDirectoryA makes one level only. The image folder is
    // named but not created here.
    RemoveTree(Out(folder));
    ::CreateDirectoryA(Out(folder).c_str(), nullptr);
    ::CreateDirectoryA(m_Item.c_str(), nullptr);
    ::CreateDirectoryA(m_Temp.c_str(), nullptr);
    SetDiscProjectHost(this);
}

TestHost::~TestHost()
{
    SetDiscProjectHost(nullptr);
}

HMODULE TestHost::LoadBurnEngine()
{
    return m_BurnLibrary.empty() ? DiscProjectHost::LoadBurnEngine() : ::LoadLibraryA(m_BurnLibrary.c_str());
}

bool TestHost::EditTrack(TrackEditOptions& options)
{
    // The call and the options are recorded before the answer, so a cancelled edit is seen as well
    // and leaves the options unchanged.
    ++m_EditorCalls;
    m_Seen = options;
    if (!m_Confirm)
        return false;
    options.thumbTime = m_NewThumbTime;
    if (m_NewTitle)
        options.title = m_NewTitle;
    return true;
}

ProjectRequest::ProjectRequest(const TestHost& host, const std::vector<TestTrack*>& tracks, int projectType,
                               int mode, const char* imageName, const char* footer)
    : m_pMenu(new kstArchiveMenu), m_Image(host.m_Image + "\\" + imageName)
{
    m_pMenu->m_Header.Text = "Morvantix";
    if (footer)
        m_pMenu->m_Footer.Text = footer;
    for (TestTrack* track : tracks)
        request.m_Tracks.Add(track);
    request.m_pMenu = m_pMenu;
    request.m_ProjectType = projectType;
    request.m_TVStandard = 1;
    request.m_Mode = mode;
    request.m_ImageFile = m_Image.c_str();
}

ProjectRequest::~ProjectRequest()
{
    m_pMenu->Destroy();
}

void PrintError(const char* text)
{
    std::fprintf(stderr, "error: %s\n", text);
}

}  // namespace disctest
