#include "nArchive.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <windows.h>

#include "FileHelpers.h"

namespace {

const char kRootName[] = "Morvantix";
const char kEmptyDocument[] = "<?xml version=\"1.0\" standalone=\"no\" ?><Morvantix />";
const char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int CountChildElements(const TiXmlElement* element)
{
    int n = 0;
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        ++n;
    return n;
}

// Writes the whole text to a temporary file beside the target and moves it
// over the target; false (and the target untouched) on any failure.
bool WriteFileReplacing(const char* fileName, const std::string& text)
{
    std::string temporary = std::string(fileName) + TemporaryFileSuffix();
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < text.size()) {
        DWORD chunk = static_cast<DWORD>(text.size() - done > 0x100000 ? 0x100000 : text.size() - done);
        DWORD written = 0;
        ok = WriteFile(file, text.data() + done, chunk, &written, nullptr) && written == chunk;
        done += written;
    }
    if (!CloseHandle(file))
        ok = false;
    if (ok)
        ok = MoveFileExA(temporary.c_str(), fileName, MOVEFILE_REPLACE_EXISTING) != 0;
    if (!ok)
        DeleteFileA(temporary.c_str());
    return ok;
}

// The XML library parses and frees nested elements recursively, one stack
// frame per level, and its parse time grows with the square of the depth,
// so a damaged or hostile file nested deeply enough would overflow the stack
// or stall the program. A quick scan refuses files nested deeper than any
// archive of the program; since a scan cannot see a file exactly as the
// library does, the parse itself still runs on a thread whose stack is sized
// for the worst case the file allows (one level per "<"), and the parsed
// document is measured and refused there too.
const int kMaxDepth = 1000;
const SIZE_T kStackPerLevel = 512;  // several times what a level takes
const SIZE_T kStackBase = 1 << 20;
const SIZE_T kStackLimit = SIZE_T(1) << 29;

struct FileShape {
    long long openings = 0;  // every "<" of the file
    bool tooDeep = false;    // by the quick scan
};

// False when the file cannot be read.
bool ScanFile(const char* fileName, FileShape& shape)
{
    FILE* file = std::fopen(fileName, "rb");
    if (!file)
        return false;
    std::string text;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        text.append(chunk, got);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return false;
    for (char c : text)
        shape.openings += c == '<';
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<')
            continue;
        const char* closer = nullptr;
        if (text.compare(i, 4, "<!--") == 0)
            closer = "-->";
        else if (text.compare(i, 9, "<![CDATA[") == 0)
            closer = "]]>";
        if (closer) {
            size_t end = text.find(closer, i);
            if (end == std::string::npos)
                break;
            i = end;
            continue;
        }
        char next = i + 1 < text.size() ? text[i + 1] : 0;
        if (next == '/') {
            if (depth > 0)
                --depth;
            continue;
        }
        if (next == '?' || next == '!')
            continue;
        size_t end = text.find('>', i);
        if (end == std::string::npos)
            break;
        if (text[end - 1] != '/' && ++depth > kMaxDepth) {
            shape.tooDeep = true;
            break;
        }
        i = end;
    }
    return true;
}

// The nesting depth of the document, walked without recursion.
int DocumentDepth(const TiXmlDocument& document)
{
    int depth = 0, deepest = 0;
    const TiXmlNode* node = document.FirstChild();
    if (node)
        depth = 1;
    while (node) {
        if (depth > deepest)
            deepest = depth;
        if (node->FirstChild()) {
            node = node->FirstChild();
            ++depth;
            continue;
        }
        while (node && !node->NextSibling()) {
            node = node->Parent();
            --depth;
            if (node == &document)
                node = nullptr;
        }
        if (node)
            node = node->NextSibling();
    }
    return deepest;
}

struct ParseJob {
    TiXmlDocument* document;
    const char* fileName;
    TiXmlEncoding encoding;
    bool loaded;
};

DWORD WINAPI ParseOnOwnStack(void* parameter)
{
    auto* job = static_cast<ParseJob*>(parameter);
    job->loaded = false;
    try {
        job->loaded = job->document->LoadFile(job->fileName, job->encoding) && DocumentDepth(*job->document) <= kMaxDepth;
        if (!job->loaded)
            job->document->Clear();
    } catch (...) {
        job->loaded = false;
        try {
            job->document->Clear();
        } catch (...) {
        }
    }
    return 0;
}

// Replaces the document by the parsed file; false (and an empty document)
// when it cannot be read, parsed or is nested too deeply.
bool ParseFile(TiXmlDocument& document, const char* fileName, TiXmlEncoding encoding)
{
    FileShape shape;
    if (!ScanFile(fileName, shape) || shape.tooDeep ||
        shape.openings > static_cast<long long>((kStackLimit - kStackBase) / kStackPerLevel))
        return false;
    ParseJob job = {&document, fileName, encoding, false};
    SIZE_T stack = kStackBase + static_cast<SIZE_T>(shape.openings) * kStackPerLevel;
    HANDLE thread = CreateThread(nullptr, stack, &ParseOnOwnStack, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread)
        return false;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return job.loaded;
}

// Text from one code page into another through UTF-16; false when the text
// is not valid in the source code page.
bool Recode(const char* text, UINT from, UINT to, std::string& out)
{
    out.clear();
    if (!*text)
        return true;
    // Every byte means something in the ANSI code page; UTF-8 is checked.
    DWORD flags = from == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    int wide = MultiByteToWideChar(from, flags, text, -1, nullptr, 0);
    if (wide <= 0)
        return false;
    std::wstring buffer(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(from, flags, text, -1, &buffer[0], wide);
    int bytes = WideCharToMultiByte(to, 0, buffer.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return false;
    out.assign(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(to, 0, buffer.c_str(), -1, &out[0], bytes, nullptr, nullptr);
    out.resize(static_cast<size_t>(bytes) - 1);
    return true;
}

bool IsPlainAscii(const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p >= 0x80)
            return false;
    return true;
}

}  // namespace

nArchive::nArchive() = default;

nArchive::~nArchive()
{
    while (!m_Children.empty())
        delete m_Children.back();  // each child takes itself off the list
    if (m_pParent) {
        auto& siblings = m_pParent->m_Children;
        for (auto it = siblings.begin(); it != siblings.end(); ++it)
            if (*it == this) {
                siblings.erase(it);
                break;
            }
    }
}

nArchive* CreateArchive()
{
    nArchive* archive = new nArchive;
    archive->m_Document.Parse(kEmptyDocument);
    archive->m_pCurrent = archive->m_Document.RootElement();
    return archive;
}

nArchive* nArchive::MakeChild(TiXmlElement* element)
{
    nArchive* child = new nArchive;
    child->m_bStoring = m_bStoring;
    child->m_bLegacyText = m_bLegacyText;
    child->m_FileName = m_FileName;
    child->m_pCurrent = element;
    child->m_pParent = this;
    m_Children.push_back(child);
    return child;
}

TiXmlElement* nArchive::FindChild(const char* name) const
{
    if (!m_pCurrent || !name)
        return nullptr;
    return m_pCurrent->FirstChildElement(name);
}

TiXmlElement* nArchive::AppendChild(const char* name)
{
    if (!m_pCurrent || !name || !*name)
        return nullptr;
    TiXmlNode* node = m_pCurrent->LinkEndChild(new TiXmlElement(name));
    return node ? node->ToElement() : nullptr;
}

bool nArchive::ReadString(const char* name, CString& text)
{
    TiXmlElement* element = FindChild(name);
    if (!element)
        return false;
    const char* content = element->GetText();
    if (!content || m_bLegacyText || IsPlainAscii(content)) {
        text = content ? content : "";
        return true;
    }
    std::string local;
    text = Recode(content, CP_UTF8, CP_ACP, local) ? local.c_str() : content;
    return true;
}

bool nArchive::ReadBinary(const char* name, void* buffer, int bufferSize)
{
    TiXmlElement* element = FindChild(name);
    if (!element)
        return false;
    int size = 0;
    if (element->QueryIntAttribute("Size", &size) != TIXML_SUCCESS)
        return false;
    if (!buffer || bufferSize < 0)
        bufferSize = 0;
    int n = size < bufferSize ? size : bufferSize;
    const char* hex = element->GetText();
    size_t length = hex ? std::strlen(hex) : 0;
    auto* out = static_cast<unsigned char*>(buffer);
    for (int i = 0; i < n; ++i) {
        size_t at = static_cast<size_t>(i) * 2;
        int high = at < length ? HexValue(hex[at]) : -1;
        int low = at + 1 < length ? HexValue(hex[at + 1]) : -1;
        out[i] = (high < 0 || low < 0) ? 0 : static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

void nArchive::WriteString(const char* name, const char* text)
{
    TiXmlElement* element = AppendChild(name);
    if (!element || !text || !*text)
        return;
    std::string stored;
    if (IsPlainAscii(text) || !Recode(text, CP_ACP, CP_UTF8, stored))
        stored = text;
    element->LinkEndChild(new TiXmlText(stored.c_str()));
}

void nArchive::WriteBinary(const char* name, const void* data, int size)
{
    TiXmlElement* element = AppendChild(name);
    if (!element)
        return;
    if (!data || size < 0)
        size = 0;
    element->SetAttribute("Size", size);
    if (size == 0)
        return;
    std::string hex(static_cast<size_t>(size) * 2, '0');
    auto* bytes = static_cast<const unsigned char*>(data);
    for (int i = 0; i < size; ++i) {
        hex[2 * i] = kHexDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kHexDigits[bytes[i] & 15];
    }
    element->LinkEndChild(new TiXmlText(hex.c_str()));
}

iArchive* nArchive::OpenCollection(const char* name, int& count)
{
    if (m_bStoring) {
        TiXmlElement* element = AppendChild(name);
        if (!element)
            return nullptr;
        element->SetAttribute("Count", count);
        return MakeChild(element);
    }
    TiXmlElement* element = FindChild(name);
    if (!element)
        return nullptr;
    int stored = 0;
    if (element->QueryIntAttribute("Count", &stored) != TIXML_SUCCESS || stored < 0)
        stored = 0;
    // Every member of a stored collection is a child element; a larger
    // count is damage and must not make the reader allocate for it.
    int present = CountChildElements(element);
    count = stored < present ? stored : present;
    return MakeChild(element);
}

void nArchive::Release()
{
    delete this;
}

bool nArchive::IsStoring()
{
    return m_bStoring;
}

bool nArchive::SetStoring(int value)
{
    m_bStoring = value > 0;
    return m_bStoring;
}

const char* nArchive::GetFileName()
{
    return m_FileName;
}

bool nArchive::Load(const char* fileName)
{
    m_bStoring = false;
    m_FileName = fileName ? fileName : "";
    while (!m_Children.empty())
        delete m_Children.back();  // their elements belong to the old document
    m_pCurrent = nullptr;
    try {
        m_Document.Clear();
        m_bLegacyText = false;
        if (!fileName)
            return false;
        // Texts come back as they were written: names such as
        // "3GP  MPEG-4 128x96 (V4/5)" carry runs of blanks.
        TiXmlBase::SetCondenseWhiteSpace(false);
        if (!ParseFile(m_Document, fileName, TIXML_DEFAULT_ENCODING)) {
            // Bytes of the ANSI code page are no UTF-8: such a file is read
            // as it was written.
            m_Document.Clear();
            if (!ParseFile(m_Document, fileName, TIXML_ENCODING_LEGACY)) {
                m_Document.Clear();
                return false;
            }
            m_bLegacyText = true;
        }
        TiXmlElement* root = m_Document.RootElement();
        if (!root || std::strcmp(root->Value(), kRootName) != 0)
            return false;
        m_pCurrent = root;
        return true;
    } catch (...) {
        m_pCurrent = nullptr;
        return false;
    }
}

bool nArchive::Save(const char* fileName)
{
    m_bStoring = true;
    m_FileName = fileName ? fileName : "";
    if (!fileName || !*fileName)
        return false;
    try {
        TiXmlPrinter printer;
        printer.SetIndent("    ");
        printer.SetLineBreak("\r\n");
        m_Document.Accept(&printer);
        return WriteFileReplacing(fileName, std::string(printer.CStr(), printer.Size()));
    } catch (...) {
        return false;
    }
}

void nArchive::SerializeItem(const char* name, iArchiveItem* item)
{
    if (!item)
        return;
    TiXmlElement* element = FindChild(name);
    if (m_bStoring) {
        if (element)
            return;  // an item name is stored once per element
        element = AppendChild(name);
    }
    if (!element)
        return;
    nArchive* child = MakeChild(element);
    try {
        item->Serialize(child);
    } catch (...) {
        delete child;
        throw;
    }
    delete child;
}
