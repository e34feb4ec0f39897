#pragma once
// The version resource of a file: fixed information and the twelve standard
// texts, read in the translation that best matches the user's language.
#include "afx.h"

#include <windows.h>

class CFileVersionInfo {
public:
    CFileVersionInfo();
    virtual ~CFileVersionInfo();
    virtual void Reset();

    bool Create(LPCTSTR fileName);
    bool Create(HMODULE module);

    CString GetFileVersion() const { return m_fileVersion; }
    CString GetCompanyName() const { return m_companyName; }
    CString GetFileDescription() const { return m_fileDescription; }
    CString GetInternalName() const { return m_internalName; }
    CString GetLegalCopyright() const { return m_legalCopyright; }
    CString GetOriginalFileName() const { return m_originalFileName; }
    CString GetProductName() const { return m_productName; }
    CString GetProductVersion() const { return m_productVersion; }
    CString GetComments() const { return m_comments; }
    CString GetLegalTrademarks() const { return m_legalTrademarks; }
    CString GetPrivateBuild() const { return m_privateBuild; }
    CString GetSpecialBuild() const { return m_specialBuild; }

    // Part i of the fixed version: 0 = lowest 16 bits ... 3 = highest.
    WORD GetFileVersionPart(int i) const;
    WORD GetProductVersionPart(int i) const;
    DWORD GetFileFlagsMask() const { return m_fixed.dwFileFlagsMask; }
    DWORD GetFileFlags() const { return m_fixed.dwFileFlags; }
    DWORD GetFileOs() const { return m_fixed.dwFileOS; }
    DWORD GetFileType() const { return m_fixed.dwFileType; }
    DWORD GetFileSubtype() const { return m_fixed.dwFileSubtype; }
    ULONGLONG GetFileDate() const { return (ULONGLONG(m_fixed.dwFileDateMS) << 32) | m_fixed.dwFileDateLS; }
    const VS_FIXEDFILEINFO& GetFixedInfo() const { return m_fixed; }

    // Finds the entry of `language` in a translation table (32-bit entries:
    // language in the low half); with `primaryEnough`, a second pass matches
    // the primary language (low 8 bits) alone.
    static bool GetTranslationId(const void* table, UINT tableSize, WORD language, DWORD& id, bool primaryEnough);

    // The best translation for a user language: exact, primary, neutral,
    // English, else the first entry. Exposed so that the choice is testable
    // for any user language.
    static DWORD ChooseTranslation(const DWORD* entries, UINT count, LANGID userLanguage);

    // Reads with an explicit user language instead of the system's.
    bool CreateForLanguage(LPCTSTR fileName, LANGID userLanguage);

private:
    VS_FIXEDFILEINFO m_fixed;
    CString m_companyName;
    CString m_fileDescription;
    CString m_fileVersion;
    CString m_internalName;
    CString m_legalCopyright;
    CString m_originalFileName;
    CString m_productName;
    CString m_productVersion;
    CString m_comments;
    CString m_legalTrademarks;
    CString m_privateBuild;
    CString m_specialBuild;
};

// A small reader that fetches single texts in the file's first language.
class FileVersionReader {
public:
    FileVersionReader();
    ~FileVersionReader();

    bool Open(const char* fileName);
    void Close();

    // "\StringFileInfo\%08lx\<name>"; translation 0 = the loaded one.
    void QueryValue(CString& out, const char* valueName, DWORD translation = 0) const;
    CString GetFileDescription() const;
    CString GetFileVersion() const;
    CString GetProductName() const;
    CString GetProductVersion() const;
    bool GetFixedFileInfo(VS_FIXEDFILEINFO& info) const;
    // "%u,%u,%u,%u", most significant part first; empty when nothing is loaded.
    CString GetFixedFileVersion() const;
    CString GetFixedProductVersion() const;
    DWORD GetTranslation() const { return m_translation; }

private:
    CString Value(const char* name) const;
    FileVersionReader(const FileVersionReader&) = delete;
    FileVersionReader& operator=(const FileVersionReader&) = delete;

    BYTE* m_block;
    DWORD m_translation;
};

// Loaded modules as lower-case paths (with details: module lines), sorted.
int ListLoadedModules(DWORD processId, CStringList& list, bool details);
bool BindPsapi();
// path, tab, date ("%y%b%d" or "?"), tab, file version, tab.
bool FormatModuleLine(const char* path, CString& out);
