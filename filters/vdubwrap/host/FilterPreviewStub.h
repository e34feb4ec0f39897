// The preview a configuration dialog may talk to: this host shows none, so
// every operation does nothing and reports no preview.
#pragma once

#include <VdfPluginApi.h>

class FilterPreviewStub final : public IFilterPreview {
public:
    void SetButtonCallback(FilterPreviewButtonCallback, void*) override {}
    void SetSampleCallback(FilterPreviewSampleCallback, void*) override {}
    bool isPreviewEnabled() override { return false; }
    void Toggle(HWND) override {}
    void Display(HWND, bool) override {}
    void RedoFrame() override {}
    void RedoSystem() override {}
    void UndoSystem() override {}
    void InitButton(HWND) override {}
    void Close() override {}
    bool SampleCurrentFrame() override { return false; }
    long SampleFrames() override { return -1; }
};
