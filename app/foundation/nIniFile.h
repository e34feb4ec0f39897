#pragma once
// Read access to Windows INI files (the skin description "skin.ini" among
// them) through three small value objects: the file, a section, an entry.
// Nothing is cached: every read sees the file as it is now.
#include "afx.h"

class nIniFile {
public:
    class Entry {
    public:
        Entry(const char* fileName, const char* section, const char* key, const char* defaultText, int defaultNumber);
        int GetInt() const;
        // At most 510 characters (the rest of a longer value is cut).
        CString GetString() const;

    private:
        CString m_fileName;
        CString m_section;
        CString m_defaultText;
        int m_defaultNumber;
        CString m_key;
    };

    class Section {
    public:
        Section(const char* section, const char* fileName) : m_section(section), m_fileName(fileName) {}
        // The entry of a key with a default number and an empty default text.
        Entry operator()(const char* key, int defaultNumber = 0) const
        {
            return Entry(m_fileName, m_section, key, "", defaultNumber);
        }
        // The entry of a key with a default text and the default number 0.
        Entry GetEntry(const char* key, const char* defaultText) const
        {
            return Entry(m_fileName, m_section, key, defaultText, 0);
        }

    private:
        CString m_section;
        CString m_fileName;
    };

    // No name: the program's path with its extension replaced by ".ini"; a
    // name with a backslash: as given; any other name: in the program's folder.
    explicit nIniFile(const char* name = nullptr);
    virtual ~nIniFile();

    Section operator[](const char* section) const { return Section(section, m_fileName); }
    const CString& GetFileName() const { return m_fileName; }

    // The rule above for a given program path (exposed for tests).
    static CString ResolveName(const char* programPath, const char* name);

private:
    CString m_fileName;
};
