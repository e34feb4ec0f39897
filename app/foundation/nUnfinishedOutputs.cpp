/*
 * Keeps one process-wide list of output paths in memory and mirrors it to a journal file after
 * each change, so that a later run can delete what an interrupted one left. Recover has to come
 * before the first Begin, because it empties the list in memory as well as adopting the journal
 * path. Every public method enters the same critical section before it touches the list and holds
 * it through the file work.
 */
#include "nUnfinishedOutputs.h"

#include <windows.h>

#include <algorithm>
#include <fstream>

#include "FileHelpers.h"

namespace {

struct Journal {
    Journal() { InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    std::string file;
    std::vector<std::string> outputs;
};

Journal& TheJournal()
{
    static Journal journal;
    return journal;
}

// Leaves the critical section on every way out of a scope, including the early returns inside the
// loop in Begin.
class Locked {
public:
    explicit Locked(Journal& journal) : m_journal(journal) { EnterCriticalSection(&journal.lock); }
    ~Locked() { LeaveCriticalSection(&m_journal.lock); }

private:
    Journal& m_journal;
};

// Takes copies because it rewrites the slashes: "C:/out/a.vob" and "c:\out\A.VOB" match. Only text
// is compared, so a relative and a full path to one file count as different.
bool SamePath(std::string a, std::string b)
{
    std::replace(a.begin(), a.end(), '/', '\\');
    std::replace(b.begin(), b.end(), '/', '\\');
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

// The list as the file holds it: whole or not at all, so that a kill
// while it is written leaves the list before.
void Store(const Journal& journal)
{
    if (journal.file.empty())
        return;
    if (journal.outputs.empty()) {
        DeleteFileA(journal.file.c_str());
        return;
    }
    std::string text;
    for (const std::string& output : journal.outputs)
        text += output + "\r\n";
    WriteFileReplacing(journal.file.c_str(), text);
}

// A folder goes with the files directly in it; one that holds folders of
// its own stays, so an entry never takes more than a job writes.
bool Remove(const std::string& output)
{
    const DWORD kind = GetFileAttributesA(output.c_str());
    if (kind == INVALID_FILE_ATTRIBUTES)
        return false;
    if (!(kind & FILE_ATTRIBUTE_DIRECTORY))
        return DeleteFileA(output.c_str()) != FALSE;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((output + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        // "." and ".." are skipped along with real subfolders. A real one makes RemoveDirectoryA
        // fail, so the result is false although the files beside it are gone.
        do
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((output + "\\" + found.cFileName).c_str());
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return RemoveDirectoryA(output.c_str()) != FALSE;
}

}  // namespace

std::vector<std::string> nUnfinishedOutputs::Recover(const std::string& journal)
{
    Journal& state = TheJournal();
    Locked locked(state);
    std::vector<std::string> removed;
    std::ifstream in(journal.c_str(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // The stream is binary, so the carriage return that Store writes is still there and would
        // spoil the path.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && Remove(line))
            removed.push_back(line);
    }
    // Closed first because Store deletes this same file when the list is empty, and an open handle
    // can block that.
    in.close();
    // This run's list starts here.
    state.file = journal;
    state.outputs.clear();
    Store(state);
    return removed;
}

void nUnfinishedOutputs::Begin(const std::string& output)
{
    if (output.empty())
        return;
    Journal& state = TheJournal();
    Locked locked(state);
    for (const std::string& listed : state.outputs)
        if (SamePath(listed, output))
            return;
    state.outputs.push_back(output);
    Store(state);
}

void nUnfinishedOutputs::End(const std::string& output)
{
    Journal& state = TheJournal();
    Locked locked(state);
    const auto gone = std::remove_if(state.outputs.begin(), state.outputs.end(),
                                     [&](const std::string& listed) { return SamePath(listed, output); });
    if (gone == state.outputs.end())
        return;
    state.outputs.erase(gone, state.outputs.end());
    Store(state);
}

std::vector<std::string> nUnfinishedOutputs::Listed()
{
    Journal& state = TheJournal();
    Locked locked(state);
    return state.outputs;
}
