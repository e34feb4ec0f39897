/*
 * Tests the subclassing of a window that receives dropped files. A window with its own counting
 * procedure is registered together with a Receiver, and hand-made drop handles are then sent to it
 * as WM_DROPFILES. The receiver records the names that pass the filter, while the counters show
 * that the original procedure still gets its messages.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "nFilePath.h"

namespace {

// What the window's own procedure saw.
int g_OwnDropMessages = 0;
int g_OwnDestroyMessages = 0;

LRESULT CALLBACK OwnProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DROPFILES)
        ++g_OwnDropMessages;
    if (message == WM_DESTROY)
        ++g_OwnDestroyMessages;
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeWindow()
{
    // The class is registered by the first call only, because registering the same name again in
    // one process would fail.
    static ATOM atom = 0;
    if (!atom) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = OwnProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "FoundationDropTest";
        atom = RegisterClassA(&wc);
    }
    return CreateWindowA("FoundationDropTest", "drop", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// A shell drop handle holding the names, as Explorer makes it.
HGLOBAL MakeDrop(const std::vector<std::string>& names)
{
    // Room for the header, each name with its null, and one more null that ends the list: "a.avi"
    // alone needs the header plus 6 + 1 bytes.
    size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& name : names)
        size += name.size() + 1;
    HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // The offset in bytes from the start of the structure to the first name; fWide as FALSE marks
    // the names as single-byte text.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = FALSE;
    char* text = reinterpret_cast<char*>(drop + 1);
    for (const std::string& name : names) {
        std::memcpy(text, name.c_str(), name.size() + 1);
        text += name.size() + 1;
    }
    *text = 0;
    GlobalUnlock(memory);
    return memory;
}

class Receiver : public nFilePath::DropNotify {
public:
    void OnDropFiles(HWND w, nArray<nFilePath>& files) override
    {
        window = w;
        // Each call replaces the names of the drop before, so received describes the latest
        // delivery only.
        received.clear();
        for (int i = 0; i < files.GetSize(); ++i)
            received.push_back(static_cast<const char*>(files[i]));
        ++calls;
    }
    HWND window = nullptr;
    std::vector<std::string> received;
    int calls = 0;
};

void Drop(HWND window, const std::vector<std::string>& names)
{
    HGLOBAL memory = MakeDrop(names);
    SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    // SendMessageA has returned, so the window procedure is done with the handle.
    GlobalFree(memory);
}

}  // namespace

TEST(DropTarget, DeliversTheFilesThatPassTheFilter)
{
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    Receiver receiver;
    g_OwnDropMessages = 0;
    ASSERT_TRUE(nFilePath::DropTarget::Register(window, &receiver, "Video|*.avi;*.mpg|"));
    EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

    // Only the film matches, and "*.avi" accepts "film.AVI", so the case of an extension does not
    // matter.
    Drop(window, {"C:\\in\\song.wav", "C:\\in\\film.AVI", "C:\\in\\notes.txt"});
    EXPECT_EQ(receiver.calls, 1);
    EXPECT_EQ(receiver.window, window);
    EXPECT_EQ(receiver.received, (std::vector<std::string>{"C:\\in\\film.AVI"}));
    EXPECT_EQ(g_OwnDropMessages, 1);  // the window's own procedure still gets the drop

    // Registering again changes the filter; it must not subclass twice.
    ASSERT_TRUE(nFilePath::DropTarget::Register(window, &receiver, nullptr, 2));
    // The second name has 300 + 4 = 304 characters, above MAX_PATH (260). It takes no place in the
    // limit: "b.txt" is the second file accepted and "c.mpg" comes too late.
    Drop(window, {"a.wav", std::string(300, 'x') + ".avi", "b.txt", "c.mpg"});
    EXPECT_EQ(receiver.received, (std::vector<std::string>{"a.wav", "b.txt"}));  // too long skipped, limit 2
    EXPECT_EQ(g_OwnDropMessages, 2);

    ASSERT_TRUE(nFilePath::DropTarget::Register(window, &receiver, "All|*.*||"));
    Drop(window, {"a.avi"});
    // The list held two names before, and only OnDropFiles clears it, so the receiver was called
    // here with no files.
    EXPECT_TRUE(receiver.received.empty());  // only catch-all patterns: nothing passes

    g_OwnDestroyMessages = 0;
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(g_OwnDestroyMessages, 1);
    EXPECT_FALSE(nFilePath::DropTarget::IsRegistered(window));
}

TEST(DropTarget, DestroyRestoresTheWindowProcedure)
{
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    Receiver receiver;
    nFilePath::DropTarget::Register(window, &receiver, "");
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&nFilePath::DropTarget::WindowProc));
    Drop(window, {"x.wav", "y.avi"});
    EXPECT_EQ(receiver.received.size(), 2u);  // an empty filter lets every file through
    // WM_DESTROY puts the window's own procedure back before the window goes.
    SendMessageA(window, WM_DESTROY, 0, 0);
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&OwnProc));
    EXPECT_FALSE(nFilePath::DropTarget::IsRegistered(window));
    // The WM_DESTROY sent above was only a message, so the window still exists and has to be
    // destroyed here.
    DestroyWindow(window);
}
