// Damage target of the list reader: the input is a ".lst" file, parsed,
// opened and read through as the multiple-file source does at Load, with
// seeks across it. Names are resolved in a folder of the target's own that
// holds four small files (two of them named by the seeds, one empty); a
// list naming anything other than plain names is only parsed, so that no
// input makes the target read devices or files outside that folder.
#include "support/fuzz/FuzzTarget.h"

#include <MultipleFileInputer.h>
#include <SourceFileList.h>
#include <SourceMessage.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

void Quiet(const char*, const char*, UINT) {}

std::string& Folder()
{
    static std::string folder;
    return folder;
}

void MakeFolder()
{
    if (!Folder().empty())
        return;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    Folder() = std::string(temp) + "mvx_fuzz_filechain_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(Folder().c_str(), nullptr);
    const struct {
        const char* name;
        size_t size;
    } files[] = {{"one.vob", 40000}, {"two.vob", 17000}, {"none.vob", 0}, {"x", 5}};
    for (const auto& f : files) {
        const std::string path = Folder() + "\\" + f.name;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        std::string bytes(f.size, '\0');
        for (size_t i = 0; i < f.size; ++i)
            bytes[i] = char(i * 31);
        DWORD written = 0;
        WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        CloseHandle(h);
    }
    SetCurrentDirectoryA(Folder().c_str());
    SetSourceMessageFn(Quiet);
}

bool PlainName(const std::string& name)
{
    if (name.empty() || name.size() > 32)
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_')
            return false;
    // Device names stay devices whatever their extension.
    std::string stem = name.substr(0, name.find('.'));
    for (char& c : stem)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (stem == device)
            return false;
    return !((stem.size() == 4) && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0));
}

void MakeSeeds(mvxfuzz::SeedList& seeds)
{
    for (const char* text : {"one.vob\r\ntwo.vob\r\n", "\r\none.vob\nnone.vob\n\ntwo.vob", "two.vob\rx\rone.vob"})
        seeds.emplace_back(text, text + std::strlen(text));
}

}  // namespace

MVX_FUZZ_SEEDS(MakeSeeds);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MakeFolder();
    const std::string list = Folder() + "\\input.lst";
    HANDLE h = CreateFileA(list.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    DWORD written = 0;
    WriteFile(h, data, DWORD(size), &written, nullptr);
    CloseHandle(h);

    // What names the list would give, before the reader looks at any of them.
    std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::string& name : SourceFileList::SplitText(text.c_str()))
        if (!PlainName(name) || name == "input.lst")
            return 0;

    SourceFileList files;
    files.Parse(list.c_str());
    MultipleFileInputer reader;
    if (reader.open(&files) != S_OK)
        return 0;
    std::vector<std::uint8_t> buffer(20000);
    const LONGLONG total = reader.total();
    for (LONGLONG at = 0; at < total;) {
        const LONGLONG n = std::min<LONGLONG>(LONGLONG(buffer.size()), total - at);
        if (reader.readBlock(buffer.data(), n) != n)
            break;
        at += n;
    }
    for (LONGLONG pos : {LONGLONG(0), total / 3, total - 1, total})
        if (reader.seek(pos) >= 0)
            reader.readBlock(buffer.data(), std::min<LONGLONG>(100, total - pos));
    reader.close();
    return 0;
}
