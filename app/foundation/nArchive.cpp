#include "nArchive.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
// over the target; false (and the target untouched) on any failure, with
// the system's error of the step that failed as the last error.
bool WriteFileReplacing(const char* fileName, const std::string& text)
{
    std::string temporary = std::string(fileName) + TemporaryFileSuffix();
    HANDLE file =
        CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < text.size()) {
        DWORD chunk = static_cast<DWORD>(text.size() - done > 0x100000 ? 0x100000 : text.size() - done);
        DWORD written = 0;
        ok = FileWrite(file, text.data() + done, chunk, &written) != FALSE;
        done += written;
    }
    if (!CloseHandle(file))
        ok = false;
    if (ok)
        ok = MoveFileExA(temporary.c_str(), fileName, MOVEFILE_REPLACE_EXISTING) != 0;
    if (!ok) {
        DWORD error = GetLastError();
        if (error == ERROR_SUCCESS)
            error = ERROR_WRITE_FAULT;  // a short write that set no error
        DeleteFileA(temporary.c_str());
        SetLastError(error);
    }
    return ok;
}

// The XML library parses and frees nested elements recursively, one stack
// frame per level, and its parse time grows with the square of the depth,
// so a damaged or hostile file nested deeply enough would overflow the stack
// or stall the program. Files nested deeper than any archive of the program
// are refused: a scan follows the library's parse step by step and measures
// the nesting it will reach, and the parse runs on a thread whose stack
// holds that many levels. Where the scan cannot be sure to take the
// library's path (bytes the two encodings read differently inside a tag or
// a text), it falls back to one level per "<" of the file. The parsed
// document is measured and refused as well.
const int kMaxDepth = 1000;
const SIZE_T kStackPerLevel = 512;  // several times what a level takes
const SIZE_T kStackBase = 1 << 20;
const SIZE_T kStackLimit = SIZE_T(1) << 29;

// The library's character classes, in the same locale.
bool IsXmlSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r';
}
bool IsNameStart(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return (b < 127 ? std::isalpha(b) != 0 : true) || c == '_';
}
bool IsNameChar(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return (b < 127 ? std::isalnum(b) != 0 : true) || c == '_' || c == '-' || c == '.' || c == ':';
}
bool IsByteOrderMark(const char* p)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] == 0xEF && ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)));
}
bool StartsWith(const char* p, const char* tag, bool ignoreCase = false)
{
    for (; *tag; ++p, ++tag) {
        const char a = ignoreCase && *p >= 'A' && *p <= 'Z' ? char(*p - 'A' + 'a') : *p;
        const char b = ignoreCase && *tag >= 'A' && *tag <= 'Z' ? char(*tag - 'A' + 'a') : *tag;
        if (!*p || a != b)
            return false;
    }
    return true;
}

// The scan of the nesting depth. Each step reads what the library's parser
// reads at that point, in the same way; a null pointer stands for a parse
// error, after which the library unwinds and goes no deeper.
class NestingScan {
public:
    // text ends with a zero byte and has three more behind it.
    explicit NestingScan(const char* text) : text_(text) {}

    // The deepest nesting of elements the parse can reach (at most one
    // beyond kMaxDepth), or -1 when the scan cannot follow the parse.
    int Run()
    {
        const char* p = text_;
        if (IsByteOrderMark(p))
            p += 3;
        p = SkipContentSpace(p);
        while (p && *p && !unsure_ && deepest_ <= kMaxDepth) {
            if (*p != '<')
                break;  // the library stops reading the document there
            p = SkipContentSpace(Node(p));
        }
        return unsure_ ? -1 : deepest_;
    }

private:
    struct Open {
        const char* name;
        size_t length;
    };

    // White space between nodes: a byte order mark there is read over by
    // one encoding and taken as text (or the end of the document) by the
    // other, which nests no deeper.
    const char* SkipContentSpace(const char* p)
    {
        while (p && *p) {
            if (IsByteOrderMark(p))
                p += 3;
            else if (IsXmlSpace(*p))
                ++p;
            else
                break;
        }
        return p;
    }
    // White space inside markup, where a byte order mark is space to one
    // encoding and a name to the other.
    const char* SkipSpace(const char* p)
    {
        while (p && *p && IsXmlSpace(*p))
            ++p;
        if (p && IsByteOrderMark(p))
            unsure_ = true;
        return p;
    }
    const char* Name(const char* p)
    {
        if (!*p || !IsNameStart(*p))
            return nullptr;
        while (*p && IsNameChar(*p))
            ++p;
        return p;
    }

    // One character of text or of an attribute value.
    const char* Char(const char* p)
    {
        const unsigned char b = static_cast<unsigned char>(*p);
        const int length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 1;
        if (length > 1) {
            // One encoding takes the bytes as one character, the other one by
            // one: the same unless one of them means something.
            for (int i = 1; i < length; ++i)
                if (!p[i] || p[i] == '<' || p[i] == '&' || p[i] == '"' || p[i] == '\'')
                    unsure_ = true;
            return p + length;
        }
        if (*p != '&')
            return p + 1;
        if (p[1] == '#' && p[2]) {
            const bool hex = p[2] == 'x';
            if (hex && !p[3])
                return nullptr;
            const char* end = std::strchr(p + (hex ? 3 : 2), ';');
            if (!end)
                return nullptr;
            for (const char* q = end - 1; *q != (hex ? 'x' : '#'); --q)
                if (!((*q >= '0' && *q <= '9') || (hex && ((*q >= 'a' && *q <= 'f') || (*q >= 'A' && *q <= 'F')))))
                    return nullptr;
            return end + 1;
        }
        for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
            if (std::strncmp(entity, p, std::strlen(entity)) == 0)
                return p + std::strlen(entity);
        return p + 1;
    }
    // Text up to and past the end mark; null when nothing follows it.
    const char* TextUntil(const char* p, const char* end, bool trim)
    {
        if (trim)
            p = SkipContentSpace(p);
        while (p && *p && !StartsWith(p, end))
            p = trim && IsXmlSpace(*p) ? p + 1 : Char(p);
        if (p && *p)
            p += std::strlen(end);
        return p && *p ? p : nullptr;
    }

    const char* Attribute(const char* p)
    {
        p = SkipSpace(p);
        if (!*p || !(p = Name(p)) || !*p)
            return nullptr;
        p = SkipSpace(p);
        if (*p != '=')
            return nullptr;
        p = SkipSpace(p + 1);
        if (!*p)
            return nullptr;
        if (*p == '"' || *p == '\'') {
            const char quote[2] = {*p, 0};
            return TextUntil(p + 1, quote, false);
        }
        for (; *p && !IsXmlSpace(*p) && *p != '/' && *p != '>'; ++p)
            if (*p == '"' || *p == '\'')
                return nullptr;
        return p;
    }

    const char* Declaration(const char* p)
    {
        p += 5;
        while (p && *p) {
            if (*p == '>')
                return p + 1;
            p = SkipSpace(p);
            if (!*p)
                break;
            if (StartsWith(p, "version", true) || StartsWith(p, "encoding", true) || StartsWith(p, "standalone", true))
                p = Attribute(p);
            else
                while (*p && *p != '>' && !IsXmlSpace(*p))
                    ++p;
        }
        return nullptr;
    }

    // The node at p (a "<") and, for an element, everything inside it; the
    // open elements are kept on a list instead of the call stack.
    const char* Node(const char* p)
    {
        p = NodeStart(p);
        while (p && !unsure_ && !open_.empty()) {
            // The content of the innermost open element.
            p = SkipContentSpace(p);
            if (!p || !*p)
                return nullptr;
            if (*p != '<') {
                p = TextUntil(p, "<", true);
                p = p ? p - 1 : nullptr;  // the text ends before its "<"
            } else if (StartsWith(p, "</")) {
                const Open& e = open_.back();
                if (std::strncmp(p + 2, e.name, e.length) != 0)
                    return nullptr;
                p = SkipSpace(p + 2 + e.length);
                if (*p != '>')
                    return nullptr;
                ++p;
                open_.pop_back();
            } else {
                p = NodeStart(p);
            }
        }
        return p;
    }

    // A node as the library tells them apart; of an element its start tag
    // only (an element ended by ">" is opened).
    const char* NodeStart(const char* p)
    {
        if (StartsWith(p, "<?xml", true))
            return Declaration(p);
        if (StartsWith(p, "<!--")) {
            const char* end = std::strstr(p + 4, "-->");
            return end ? end + 3 : p + std::strlen(p);
        }
        if (StartsWith(p, "<![CDATA[")) {
            const char* end = std::strstr(p + 9, "]]>");
            return end && end[3] ? end + 3 : nullptr;
        }
        if (StartsWith(p, "<!") || !IsNameStart(p[1])) {
            const char* end = std::strchr(p + 1, '>');
            return end ? end + 1 : p + std::strlen(p);
        }
        return StartTag(p);
    }

    const char* StartTag(const char* p)
    {
        const char* name = SkipSpace(p + 1);
        const char* end = Name(name);
        if (!end || !*end)
            return nullptr;
        p = end;
        while (*p) {
            p = SkipSpace(p);
            if (!*p || unsure_)
                return nullptr;
            if (*p == '/')
                return p[1] == '>' ? p + 2 : nullptr;
            if (*p == '>') {
                open_.push_back({name, size_t(end - name)});
                if (int(open_.size()) > deepest_)
                    deepest_ = int(open_.size());
                // Deeper than any archive: no need to read further.
                return deepest_ > kMaxDepth ? nullptr : p + 1;
            }
            if (!(p = Attribute(p)) || !*p)
                return nullptr;
        }
        return nullptr;
    }

    const char* text_;
    std::vector<Open> open_;
    int deepest_ = 0;
    bool unsure_ = false;
};

// The nesting depth DocumentDepth measures, walked without recursion.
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

// The whole file with its line ends made "\n" (up to a first zero byte, as
// the XML library reads a file), zero bytes behind; false when it cannot
// be read.
bool ReadDocumentText(const char* fileName, std::string& text)
{
    FILE* file = std::fopen(fileName, "rb");
    if (!file)
        return false;
    std::string raw;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        raw.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return false;
    text.clear();
    text.reserve(raw.size() + 4);
    for (size_t i = 0; i < raw.size() && raw[i]; ++i) {
        if (raw[i] == '\r') {
            text += '\n';
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
        } else {
            text += raw[i];
        }
    }
    // The library may step up to three bytes past the end of a character.
    text.append(4, '\0');
    return true;
}

long long CountOpenings(const char* text)
{
    long long n = 0;
    for (; *text; ++text)
        n += *text == '<';
    return n;
}

struct ParseJob {
    TiXmlDocument* document;
    const char* text;
    TiXmlEncoding encoding;
    bool loaded;
};

DWORD WINAPI ParseOnOwnStack(void* parameter)
{
    auto* job = static_cast<ParseJob*>(parameter);
    job->loaded = false;
    try {
        job->document->Clear();
        job->document->Parse(job->text, nullptr, job->encoding);
        job->loaded = !job->document->Error() && DocumentDepth(*job->document) <= kMaxDepth;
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

// Replaces the document by the parsed text; false (and an empty document)
// when it cannot be parsed or is nested too deeply.
bool ParseText(TiXmlDocument& document, const char* text, TiXmlEncoding encoding)
{
    const int depth = NestingScan(text).Run();
    if (depth > kMaxDepth)
        return false;
    SIZE_T levels = static_cast<SIZE_T>(depth);
    if (depth < 0) {
        const long long openings = CountOpenings(text);
        if (openings > static_cast<long long>((kStackLimit - kStackBase) / kStackPerLevel))
            return false;
        levels = static_cast<SIZE_T>(openings);
    }
    ParseJob job = {&document, text, encoding, false};
    const SIZE_T stack = kStackBase + levels * kStackPerLevel;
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
        // The file is read once; both readings parse the same text.
        std::string text;
        if (!ReadDocumentText(fileName, text))
            return false;
        m_Document.SetValue(fileName);
        // Texts come back as they were written: names such as
        // "3GP  MPEG-4 128x96 (V4/5)" carry runs of blanks.
        TiXmlBase::SetCondenseWhiteSpace(false);
        if (!ParseText(m_Document, text.c_str(), TIXML_DEFAULT_ENCODING)) {
            // Bytes of the ANSI code page are no UTF-8: such a file is read
            // as it was written.
            m_Document.Clear();
            if (!ParseText(m_Document, text.c_str(), TIXML_ENCODING_LEGACY)) {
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
