// Shared helpers of the output-profile tests: archives in memory, the
// stored XML of an item, and a scripted profile host.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AfxCmdTarget.h"
#include "kstProfileHost.h"
#include "nArchive.h"

struct TestArchive {
    TestArchive() : ar(CreateArchive()) {}
    ~TestArchive() { ar->Release(); }
    TestArchive(const TestArchive&) = delete;
    TestArchive& operator=(const TestArchive&) = delete;
    nArchive* operator->() { return ar; }
    nArchive* ar;
};

// The element an item stores, as one line of XML.
inline std::string StoredXml(iArchiveItem& item)
{
    TestArchive archive;
    archive->SetStoring(1);
    archive->SerializeItem("Item", &item);
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    archive->GetCurrentElement()->FirstChildElement("Item")->Accept(&printer);
    return printer.CStr();
}

// Loads an item from XML text of an "Item" element.
inline bool LoadXml(iArchiveItem& item, const std::string& xml)
{
    TestArchive archive;
    // Read as the archive reads files: white space kept.
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument document;
    document.Parse(xml.c_str());
    if (document.Error() || !document.RootElement())
        return false;
    archive->GetCurrentElement()->InsertEndChild(*document.RootElement());
    archive->SetStoring(0);
    archive->SerializeItem("Item", &item);
    return true;
}

// Stores one item and loads the result into another.
inline void StoreAndLoad(iArchiveItem& from, iArchiveItem& into)
{
    ASSERT_TRUE(LoadXml(into, StoredXml(from)));
}

// The names of an element's children in order.
inline std::vector<std::string> ChildNames(const std::string& xml)
{
    TiXmlDocument document;
    document.Parse(xml.c_str());
    std::vector<std::string> names;
    if (document.RootElement())
        for (TiXmlElement* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
            names.push_back(e->Value());
    return names;
}

// A host with a scripted focus and recorded messages.
class ScriptedHost : public kstProfileHost {
public:
    ScriptedHost() { SetProfileHost(this); }
    ~ScriptedHost() override { SetProfileHost(nullptr); }

    int ShowMessage(UINT stringId, UINT type) override
    {
        messages.push_back(stringId);
        messageTypes.push_back(type);
        return IDOK;
    }
    int GetUILanguage() override { return language; }
    int RunOptionsEditor(kstCompressProfile& profile) override
    {
        ++editorRuns;
        if (editorAction)
            editorAction(profile);
        return editorResult;
    }
    bool ConfigureRealVideo() override { return realVideoAvailable; }
    void SendConvertPanelSlider(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        panelMessages.push_back({message, static_cast<int>(wParam), static_cast<int>(lParam)});
    }
    bool IsFocused(UINT id) override { return id == focusedId; }
    int GetFocusedSliderPos(UINT) override { return sliderPos; }
    CString GetFocusedText(UINT) override { return focusedText; }
    void SetSliderPos(CCmdUI*, int position) override { sliderWrites.push_back(position); }

    struct PanelMessage {
        UINT message;
        int wParam, lParam;
    };
    int language = 9;
    std::vector<UINT> messages, messageTypes;
    int editorRuns = 0;
    int editorResult = IDCANCEL;
    std::function<void(kstCompressProfile&)> editorAction;
    bool realVideoAvailable = false;
    std::vector<PanelMessage> panelMessages;
    UINT focusedId = 0;
    int sliderPos = 0;
    CString focusedText;
    std::vector<int> sliderWrites;
};

// An update request that records what the handler set.
class RecordingCmdUI : public CCmdUI {
public:
    explicit RecordingCmdUI(UINT id) { m_nID = id; }
    void Enable(BOOL on) override
    {
        enabled = on != FALSE;
        enableCalls++;
    }
    void SetCheck(int check) override { checked = check; }
    void SetText(LPCSTR text) override { this->text = text ? text : ""; }
    void SetRadio(BOOL on) override { checked = on ? 1 : 0; }

    bool enabled = false;
    int enableCalls = 0;
    int checked = -1;
    std::string text = "<none>";
};

// Equal texts, or a failure that shows where they part.
inline ::testing::AssertionResult SameXml(const std::string& a, const std::string& b)
{
    if (a == b)
        return ::testing::AssertionSuccess();
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    size_t from = i > 120 ? i - 120 : 0;
    return ::testing::AssertionFailure() << "texts part at " << i << ":\n  " << a.substr(from, 240) << "\n  "
                                         << b.substr(from, 240);
}
