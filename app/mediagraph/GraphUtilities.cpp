#include "GraphUtilities.h"

#include <cmath>

#include "AfxException.h"

namespace {

double Ratio(const RECT& r)
{
    long width = r.right - r.left;
    long height = r.bottom - r.top;
    if (width <= 0 || height <= 0)
        return 0.0;
    return static_cast<double>(width) / static_cast<double>(height);
}

}  // namespace

void FitRectToAspect(const RECT* outer, RECT* inner)
{
    if (!outer || !inner)
        return;
    double outerRatio = Ratio(*outer);
    double innerRatio = Ratio(*inner);
    long outerWidth = outer->right - outer->left;
    long outerHeight = outer->bottom - outer->top;
    if (outerRatio > innerRatio) {
        // The window is relatively wider: full height, bars left and right.
        long width = std::lround(outerHeight * innerRatio);
        inner->top = outer->top;
        inner->bottom = outer->bottom;
        inner->left = outer->left + (outerWidth - width) / 2;
        inner->right = inner->left + width;
    } else if (innerRatio == 0.0) {
        *inner = *outer;
    } else {
        long height = std::lround(outerWidth / innerRatio);
        inner->left = outer->left;
        inner->right = outer->right;
        inner->top = outer->top + (outerHeight - height) / 2;
        inner->bottom = inner->top + height;
    }
}

void* GetSystemFileTime(void* buffer)
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    SystemTimeToFileTime(&now, static_cast<FILETIME*>(buffer));
    return buffer;
}

int WideToAnsi(char* out, const wchar_t* text)
{
    if (!text || !*text) {
        out[0] = 0;
        return 1;
    }
    int written = WideCharToMultiByte(CP_ACP, 0, text, -1, out, 0x7FFFFFFF, nullptr, nullptr);
    if (written <= 0) {
        out[0] = 0;
        return 1;
    }
    return written;
}

int AnsiToWide(wchar_t* out, const char* text)
{
    if (!text || !*text) {
        out[0] = 0;
        return 1;
    }
    int written = MultiByteToWideChar(CP_ACP, 0, text, -1, out, 0x7FFFFFFF);
    if (written <= 0) {
        out[0] = 0;
        return 1;
    }
    return written;
}

namespace DirectShow {

AnsiBstr::AnsiBstr(const char* text) : m_bstr(nullptr)
{
    if (!text)
        return;
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        length = 1;
    m_bstr = SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
    if (!m_bstr)
        AfxThrowMemoryException();
    if (length > 1)
        MultiByteToWideChar(CP_ACP, 0, text, -1, m_bstr, length);
    m_bstr[length - 1] = 0;
}

AnsiBstr::~AnsiBstr()
{
    if (m_bstr)
        SysFreeString(m_bstr);
}

CString WideToCString(const wchar_t* text)
{
    CString result;
    if (!text || !*text)
        return result;
    int length = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return result;
    char* buffer = result.GetBuffer(length);
    WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, length, nullptr, nullptr);
    result.ReleaseBuffer();
    return result;
}

}  // namespace DirectShow
