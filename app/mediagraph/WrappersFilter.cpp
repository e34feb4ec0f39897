/*
 * Passes file names and media types to file source and sink filters, and creates and queries the
 * platform's filter mapper. The file calls test IsValid() before touching m_pHeld and widen the
 * ANSI name. The mapper has no owner to query, so Create must succeed before EnumMatchingFilters
 * can reach it.
 */
#include "WrappersFilter.h"

#include "GraphUtilities.h"
#include "MediaType.h"

namespace DirectShow {

namespace {

// A wide file name for one call; null stays null.
class WideName {
public:
    explicit WideName(const char* text) : m_bstr(text) {}
    operator LPCOLESTR() const { return static_cast<BSTR>(m_bstr); }

private:
    AnsiBstr m_bstr;
};

}  // namespace

bool iFileSourceFilter::Load(const char* fileName, const AM_MEDIA_TYPE* type)
{
    if (!IsValid())
        return false;
    // A named local keeps the converted string alive until the call returns.
    WideName name(fileName);
    return CheckResult(m_pHeld->Load(name, type));
}

bool iFileSourceFilter::GetCurFile(nMediaType* type)
{
    return Call([&](IFileSourceFilter* p) {
        LPOLESTR name = nullptr;
        AM_MEDIA_TYPE loaded = {};
        HRESULT hr = p->GetCurFile(&name, &loaded);
        if (SUCCEEDED(hr)) {
            // Assigned before FreeMediaType releases the format block that came with the type.
            if (type)
                *type = &loaded;
            ::FreeMediaType(loaded);
        }
        // Tested apart from hr, so a name handed out with a failing result is freed too.
        if (name)
            CoTaskMemFree(name);
        return hr;
    });
}

bool iFileSinkFilter::SetFileName(const char* fileName, const AM_MEDIA_TYPE* type)
{
    if (!IsValid())
        return false;
    WideName name(fileName);
    return CheckResult(m_pHeld->SetFileName(name, type));
}

// ---- iFilterMapper2 --------------------------------------------------------------

iFilterMapper2::~iFilterMapper2()
{
    Release();
}

bool iFilterMapper2::Create()
{
    // CoCreateInstance overwrites m_pMapper, so the previous reference must go first.
    Release();
    return CheckResult(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                        reinterpret_cast<void**>(&m_pMapper)));
}

void iFilterMapper2::Release()
{
    if (m_pMapper) {
        m_pMapper->Release();
        // Cleared so that the destructor's Release after an explicit one does nothing.
        m_pMapper = nullptr;
    }
}

bool iFilterMapper2::EnumMatchingFilters(const EnumMatchingFiltersArgs* a)
{
    if (!m_pMapper || !a)
        return false;
    return CheckResult(m_pMapper->EnumMatchingFilters(
        a->ppEnum, a->flags, a->exactMatch, a->minMerit, a->inputNeeded, a->inputTypeCount, a->inputTypes,
        a->inputMedium, a->inputPinCategory, a->render, a->outputNeeded, a->outputTypeCount, a->outputTypes,
        a->outputMedium, a->outputPinCategory));
}

}  // namespace DirectShow
