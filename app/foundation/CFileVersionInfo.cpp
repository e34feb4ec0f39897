/*
 * Reads the version resources of files and lists the modules loaded in a process. CFileVersionInfo
 * copies the fixed data and the strings of the best matching translation into its fields, while
 * FileVersionReader keeps the raw block from Open to Close and looks values up on request. Both
 * get the block from readVersionBlock and their strings through queryText. ListLoadedModules uses
 * PSAPI when it can be bound, else a Toolhelp snapshot, and inserts sorted entries into the
 * caller's list; with details, FormatModuleLine opens a FileVersionReader on each module's file.
 */
#include "CFileVersionInfo.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// The whole version resource of a file, or empty.
std::vector<BYTE> readVersionBlock(const char* fileName)
{
    std::vector<BYTE> block;
    if (!fileName)
        return block;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(fileName, &handle);
    if (size == 0)
        return block;
    block.resize(size);
    // A failed read empties the block again, so callers need to test only for an empty vector.
    if (!GetFileVersionInfoA(fileName, 0, size, block.data()))
        block.clear();
    return block;
}

// The text found points into the block, so it is copied into out. A missing value gives false and
// leaves out as it was; a value of length 0 counts as found and gives an empty text.
bool queryText(const void* block, const CString& path, CString& out)
{
    char* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(const_cast<void*>(block), path, reinterpret_cast<void**>(&text), &length) || !text)
        return false;
    // The length counts characters including the terminator; never read
    // beyond it even when the resource forgot the terminator.
    out = length ? CString(text, int(strnlen(text, length))) : CString();
    return true;
}

WORD versionPart(DWORD high, DWORD low, int i)
{
    switch (i) {
    case 0:
        return LOWORD(low);
    case 1:
        return HIWORD(low);
    case 2:
        return LOWORD(high);
    case 3:
        return HIWORD(high);
    default:
        return 0;
    }
}

}  // namespace

CFileVersionInfo::CFileVersionInfo()
{
    CFileVersionInfo::Reset();
}

CFileVersionInfo::~CFileVersionInfo() {}

void CFileVersionInfo::Reset()
{
    memset(&m_fixed, 0, sizeof m_fixed);
    m_companyName.Empty();
    m_fileDescription.Empty();
    m_fileVersion.Empty();
    m_internalName.Empty();
    m_legalCopyright.Empty();
    m_originalFileName.Empty();
    m_productName.Empty();
    m_productVersion.Empty();
    m_comments.Empty();
    m_legalTrademarks.Empty();
    m_privateBuild.Empty();
    m_specialBuild.Empty();
}

bool CFileVersionInfo::Create(HMODULE module)
{
    char name[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameA(module, name, MAX_PATH);
    // A path that does not fit is cut off and reported with the full buffer size, so a length of
    // MAX_PATH counts as a failure instead of opening a truncated name.
    if (length == 0 || length >= MAX_PATH) {
        Reset();
        return false;
    }
    return Create(name);
}

bool CFileVersionInfo::Create(LPCTSTR fileName)
{
    return CreateForLanguage(fileName, GetUserDefaultLangID());
}

// Tries four passes in falling preference: the exact language, the same primary language (low
// byte), language-neutral (0), then English (9); failing these, the first entry. With user 0x0407
// and entries for 0x0409 and 0x0807, the second pass picks 0x0807. The language is the low word of
// an entry. count must be at least 1, because the fallback reads entries[0].
DWORD CFileVersionInfo::ChooseTranslation(const DWORD* entries, UINT count, LANGID user)
{
    auto language = [&](UINT i) { return WORD(entries[i] & 0xFFFF); };
    for (UINT i = 0; i < count; ++i)
        if (language(i) == user)
            return entries[i];
    for (UINT i = 0; i < count; ++i)
        if ((language(i) & 0xFF) == (user & 0xFF))
            return entries[i];
    for (UINT i = 0; i < count; ++i)
        if ((language(i) & 0xFF) == 0)
            return entries[i];
    for (UINT i = 0; i < count; ++i)
        if ((language(i) & 0xFF) == 9)
            return entries[i];
    return entries[0];
}

bool CFileVersionInfo::CreateForLanguage(LPCTSTR fileName, LANGID user)
{
    // Clearing first keeps values of an earlier file from surviving a failure or a value this file
    // lacks.
    Reset();
    std::vector<BYTE> block = readVersionBlock(fileName);
    if (block.empty())
        return false;

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed &&
        length == sizeof(VS_FIXEDFILEINFO))
        m_fixed = *fixed;

    DWORD* table = nullptr;
    length = 0;
    // A resource without a usable translation table still counts as success: the fixed version
    // numbers may be filled, while the strings stay empty.
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&table), &length) ||
        !table || length < sizeof(DWORD))
        return true;

    DWORD chosen = ChooseTranslation(table, length / sizeof(DWORD), user);
    CString prefix;
    // String blocks are named by language, then code page, in four hex digits each: the entry
    // 0x04B00409 gives "040904B0".
    prefix.Format("\\StringFileInfo\\%04X%04X\\", unsigned(LOWORD(chosen)), unsigned(HIWORD(chosen)));
    struct {
        const char* name;
        CString* field;
    } values[] = {
        {"CompanyName", &m_companyName},
        {"FileDescription", &m_fileDescription},
        {"FileVersion", &m_fileVersion},
        {"InternalName", &m_internalName},
        {"LegalCopyright", &m_legalCopyright},
        {"OriginalFileName", &m_originalFileName},
        {"ProductName", &m_productName},
        {"ProductVersion", &m_productVersion},
        {"Comments", &m_comments},
        {"LegalTrademarks", &m_legalTrademarks},
        {"PrivateBuild", &m_privateBuild},
        {"SpecialBuild", &m_specialBuild},
    };
    for (auto& v : values) {
        CString text;
        if (queryText(block.data(), prefix + v.name, text))
            *v.field = text;
    }
    return true;
}

// Gives 0 for each part until a file with fixed version data has been read, because Reset zeroes
// m_fixed.
WORD CFileVersionInfo::GetFileVersionPart(int i) const
{
    return versionPart(m_fixed.dwFileVersionMS, m_fixed.dwFileVersionLS, i);
}

WORD CFileVersionInfo::GetProductVersionPart(int i) const
{
    return versionPart(m_fixed.dwProductVersionMS, m_fixed.dwProductVersionLS, i);
}

// An exact match anywhere in the table wins over a primary-language match listed earlier. A null
// table counts as empty, bytes after the last whole entry are ignored, and id stays untouched when
// the answer is false.
bool CFileVersionInfo::GetTranslationId(const void* table, UINT tableSize, WORD language, DWORD& id, bool primaryEnough)
{
    const DWORD* entries = static_cast<const DWORD*>(table);
    const UINT count = table ? tableSize / sizeof(DWORD) : 0;
    for (UINT i = 0; i < count; ++i)
        if (LOWORD(entries[i]) == language) {
            id = entries[i];
            return true;
        }
    if (primaryEnough)
        for (UINT i = 0; i < count; ++i)
            if ((LOWORD(entries[i]) & 0xFF) == (language & 0xFF)) {
                id = entries[i];
                return true;
            }
    return false;
}

FileVersionReader::FileVersionReader() : m_block(nullptr), m_translation(0) {}

FileVersionReader::~FileVersionReader()
{
    Close();
}

bool FileVersionReader::Open(const char* fileName)
{
    // Closing first frees the block of an earlier file, so a reader can be reused and a failed
    // Open leaves it closed.
    Close();
    std::vector<BYTE> block = readVersionBlock(fileName);
    if (block.empty())
        return false;
    DWORD* table = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&table), &length) ||
        !table || length < sizeof(DWORD))
        return false;
    // Takes the first entry without weighing languages. The words are swapped so that the number
    // prints in the order of the block name: 0x04B00409 becomes 0x040904B0.
    m_translation = (DWORD(LOWORD(table[0])) << 16) | HIWORD(table[0]);
    // The block is kept only once a translation is known, so a non-null m_block implies that
    // m_translation was read from it. The reader owns this copy until Close.
    m_block = new BYTE[block.size()];
    memcpy(m_block, block.data(), block.size());
    return true;
}

void FileVersionReader::Close()
{
    // Deleting null is allowed and the pointer is cleared, so repeated calls do no harm;
    // FormatModuleLine closes explicitly before the destructor does so again.
    delete[] m_block;
    m_block = nullptr;
    m_translation = 0;
}

void FileVersionReader::QueryValue(CString& out, const char* valueName, DWORD translation) const
{
    out.Empty();
    if (!m_block || !valueName)
        return;
    CString path;
    // A translation of 0 selects the one Open found. Any other must already have the language in
    // its high word, as 0x040904B0 has.
    path.Format("\\StringFileInfo\\%08lx\\%s", (unsigned long)(translation ? translation : m_translation), valueName);
    if (!queryText(m_block, path, out))
        out.Empty();
}

CString FileVersionReader::Value(const char* name) const
{
    CString s;
    QueryValue(s, name);
    return s;
}

CString FileVersionReader::GetFileDescription() const
{
    return Value("FileDescription");
}
CString FileVersionReader::GetFileVersion() const
{
    return Value("FileVersion");
}
CString FileVersionReader::GetProductName() const
{
    return Value("ProductName");
}
CString FileVersionReader::GetProductVersion() const
{
    return Value("ProductVersion");
}

bool FileVersionReader::GetFixedFileInfo(VS_FIXEDFILEINFO& info) const
{
    if (!m_block)
        return false;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // A structure longer than the known one is accepted here, unlike in CreateForLanguage, which
    // wants the exact size. info is written only on success, so callers must check the result
    // before reading it.
    if (!VerQueryValueA(m_block, "\\", reinterpret_cast<void**>(&fixed), &length) || !fixed ||
        length < sizeof(VS_FIXEDFILEINFO))
        return false;
    info = *fixed;
    return true;
}

namespace {
CString fixedVersionText(DWORD high, DWORD low)
{
    // Most significant part first: 0x00010002 and 0x00030004 give "1,2,3,4".
    CString s;
    s.Format("%u,%u,%u,%u", unsigned(HIWORD(high)), unsigned(LOWORD(high)), unsigned(HIWORD(low)),
             unsigned(LOWORD(low)));
    return s;
}
}  // namespace

CString FileVersionReader::GetFixedFileVersion() const
{
    VS_FIXEDFILEINFO info;
    return GetFixedFileInfo(info) ? fixedVersionText(info.dwFileVersionMS, info.dwFileVersionLS) : CString();
}

CString FileVersionReader::GetFixedProductVersion() const
{
    VS_FIXEDFILEINFO info;
    return GetFixedFileInfo(info) ? fixedVersionText(info.dwProductVersionMS, info.dwProductVersionLS) : CString();
}

// ---- module listing ---------------------------------------------------------

namespace {

typedef BOOL(WINAPI* EnumProcessesFn)(DWORD*, DWORD, DWORD*);
typedef BOOL(WINAPI* EnumProcessModulesFn)(HANDLE, HMODULE*, DWORD, DWORD*);
typedef DWORD(WINAPI* GetModuleFileNameExFn)(HANDLE, HMODULE, LPSTR, DWORD);

// Stays loaded once BindPsapi has set it, because the function pointers below point into this
// module.
HMODULE g_psapi;

// GetProcAddress gives a generic pointer; going through void(*)() says the
// cast is meant.
template <typename Fn> Fn bind(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}
EnumProcessesFn g_enumProcesses;
EnumProcessModulesFn g_enumProcessModules;
GetModuleFileNameExFn g_getModuleFileNameEx;

// Ascending byte order; an equal text goes before the existing one.
void insertSorted(CStringList& list, const CString& text)
{
    POSITION pos = list.GetHeadPosition();
    while (pos) {
        // GetNext moves pos on to the following entry, so the current position is kept for
        // InsertBefore.
        POSITION here = pos;
        const CString& entry = list.GetNext(pos);
        if (strcmp(entry, text) >= 0) {
            list.InsertBefore(here, text);
            return;
        }
    }
    list.AddTail(text);
}

CString moduleEntry(const char* path, bool details)
{
    CString name(path);
    // Lower-casing before the insertion keeps the byte order of insertSorted from separating paths
    // by letter case. A detailed line starts with the path, so it sorts by path too.
    name.MakeLower();
    if (details) {
        CString line;
        FormatModuleLine(name, line);
        return line;
    }
    return name;
}

int listModulesPsapi(DWORD processId, CStringList& list, bool details)
{
    if (!BindPsapi())
        return 0;
    // Process id 0 stands for the calling process, whose pseudo handle needs no closing; that is
    // why CloseHandle below is skipped for it.
    HANDLE process = processId == 0 ? GetCurrentProcess()
                                    : OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (!process)
        return 0;
    std::vector<HMODULE> modules(4096);
    DWORD needed = 0;
    int result = 0;
    if (g_enumProcessModules(process, modules.data(), DWORD(modules.size() * sizeof(HMODULE)), &needed)) {
        // needed covers all modules of the process, even those that did not fit into the array.
        // The cap keeps the loop inside the array, so at most 4096 modules are listed.
        DWORD count = needed / sizeof(HMODULE);
        if (count > modules.size())
            count = DWORD(modules.size());
        for (DWORD i = 0; i < count; ++i) {
            char name[MAX_PATH + 1] = {};
            DWORD length = g_getModuleFileNameEx(process, modules[i], name, MAX_PATH);
            if (length == 0)
                continue;
            // The name may come back cut off and without a terminator. The buffer has one byte
            // more than the call is told, so index MAX_PATH is still valid for the zero.
            name[length < MAX_PATH ? length : MAX_PATH] = 0;
            insertSorted(list, moduleEntry(name, details));
        }
        result = 1;
    }
    if (processId != 0)
        CloseHandle(process);
    return result;
}

int listModulesToolhelp(DWORD processId, CStringList& list, bool details)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId ? processId : GetCurrentProcessId());
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    MODULEENTRY32 entry = {};
    // Module32First fails unless the structure's size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry))
        insertSorted(list, moduleEntry(entry.szExePath, details));
    CloseHandle(snapshot);
    return 1;
}

}  // namespace

// Binds the three functions once and answers from the globals afterwards. After a failure the next
// call tries again, reusing the module if it did load; a single missing function makes the result
// false.
bool BindPsapi()
{
    if (g_enumProcesses && g_enumProcessModules && g_getModuleFileNameEx)
        return true;
    if (!g_psapi)
        g_psapi = LoadLibraryA("PSAPI");
    if (!g_psapi)
        return false;
    g_enumProcesses = bind<EnumProcessesFn>(g_psapi, "EnumProcesses");
    g_enumProcessModules = bind<EnumProcessModulesFn>(g_psapi, "EnumProcessModules");
    g_getModuleFileNameEx = bind<GetModuleFileNameExFn>(g_psapi, "GetModuleFileNameExA");
    return g_enumProcesses && g_enumProcessModules && g_getModuleFileNameEx;
}

int ListLoadedModules(DWORD processId, CStringList& list, bool details)
{
    // The choice depends only on whether PSAPI can be bound: a process it cannot open or enumerate
    // gives 0, without a second attempt through Toolhelp.
    if (BindPsapi())
        return listModulesPsapi(processId, list, details);
    return listModulesToolhelp(processId, list, details);
}

// Path, date and version are each followed by a tab, so the line has three fields even when
// something is unknown: a file that cannot be read gives its path, "?" and an empty version. The
// result is true in these cases too.
bool FormatModuleLine(const char* path, CString& out)
{
    CString version;
    FileVersionReader reader;
    if (reader.Open(path))
        version = reader.GetFileVersion();
    reader.Close();

    CString date("?");
    CFileStatus status;
    if (CFile::GetStatus(path, status)) {
        time_t when = status.m_mtime.GetTime();
        struct tm* local = localtime(&when);
        char text[32];
        // The "?" stays when the time cannot be converted or formatted, since strftime returns 0
        // for a text that does not fit.
        if (local && strftime(text, sizeof text, "%y%b%d", local))
            date = text;
    }
    out = CString(path) + "\t" + date + "\t" + version + "\t";
    return true;
}
