// nArchive: the XML implementation of iArchive (TinyXML document in memory).
//
//   iArchive* ar = CreateArchive();            // <Morvantix/> root, loading
//   ar->SetStoring(1);
//   settings.Serialize(ar);                    // or ar->SerializeItem("Options", &options)
//   bool ok = ar->Save("Z:\\...\\settings.xml");
//   ar->Release();
//
// File form: <?xml version="1.0" standalone="no" ?> and one root element
// "Morvantix". A text value is an element holding the text; a binary value
// an element with "Size" (bytes, decimal) holding upper-case hex, two digits
// a byte in memory order; a collection an element with "Count"; an item an
// element holding the item's values.
//
// Load fails (false) on a missing or malformed file and on a root of another
// name; every read then finds nothing. Save writes a temporary file beside
// the target and moves it over the target only when it was written whole,
// so a failed save never destroys the previous file.
#pragma once

#include <vector>

#include <tinyxml.h>

#include "AfxString.h"
#include "iArchive.h"

class nArchive : public iArchive {
public:
    nArchive();
    ~nArchive() override;
    nArchive(const nArchive&) = delete;
    nArchive& operator=(const nArchive&) = delete;

    bool ReadString(const char* name, CString& text) override;
    bool ReadBinary(const char* name, void* buffer, int bufferSize) override;
    void WriteString(const char* name, const char* text) override;
    void WriteBinary(const char* name, const void* data, int size) override;
    iArchive* OpenCollection(const char* name, int& count) override;
    void Release() override;
    bool IsStoring() override;
    bool SetStoring(int value) override;
    const char* GetFileName() override;
    bool Load(const char* fileName) override;
    bool Save(const char* fileName) override;
    void SerializeItem(const char* name, iArchiveItem* item) override;

    // The element that names refer to (null after a failed Load).
    TiXmlElement* GetCurrentElement() const { return m_pCurrent; }

private:
    friend nArchive* CreateArchive();
    nArchive* MakeChild(TiXmlElement* element);
    TiXmlElement* FindChild(const char* name) const;
    TiXmlElement* AppendChild(const char* name);

    bool m_bStoring = false;
    // Texts are stored as UTF-8, the encoding of an XML file without an
    // encoding declaration; a file read as legacy bytes (written in the ANSI
    // code page) gives its texts as they are.
    bool m_bLegacyText = false;
    CString m_FileName;
    TiXmlDocument m_Document;
    TiXmlElement* m_pCurrent = nullptr;  // not owned
    nArchive* m_pParent = nullptr;
    std::vector<nArchive*> m_Children;  // collections still open
};

// A new archive on an empty document (the root "Morvantix" current),
// loading. The caller ends it with Release.
nArchive* CreateArchive();
