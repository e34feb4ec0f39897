/*
 * Keeps a list of named start times and finds the chapter a given time falls in. Appending adds a
 * blank entry and fills it through SetChapter, which marks the list unsorted; the next lookup or
 * explicit sort puts it in order. Lookup is a binary search and so depends on that sort. Entries
 * are addressed by their present array index, which a sort or a removal can change.
 */
#include "SplitterBags.h"

#include <algorithm>
#include <new>

namespace {

// Append order of chapters across every bag of the process.
volatile LONG g_chapterAppendCounter = 0;

// Equal times fall back to the append order, which gives std::sort, itself not stable, a fixed
// result: two chapters at time 0 with orders 4 and 7 come out as 4, 7.
bool ChapterBefore(const SplitterChapter& a, const SplitterChapter& b)
{
    if (a.time != b.time)
        return a.time < b.time;
    return a.order < b.order;
}

}  // namespace

HRESULT SplitterChapterBag::QueryBagInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid != IID_ISplitterChapterBag)
        return E_NOINTERFACE;
    *ppv = static_cast<ISplitterChapterBag*>(this);
    m_owner->AddRef();
    return S_OK;
}

STDMETHODIMP_(DWORD) SplitterChapterBag::GetChapterCount()
{
    return static_cast<DWORD>(m_chapters.GetCount());
}

STDMETHODIMP SplitterChapterBag::GetChapter(DWORD index, REFERENCE_TIME* time, BSTR* name)
{
    if (index >= m_chapters.GetCount())
        return E_INVALIDARG;
    const SplitterChapter& c = m_chapters[index];
    // The name is made before the time is written, so running out of memory leaves the caller's
    // time untouched.
    if (name) {
        *name = SysAllocStringLen(c.name.data(), static_cast<UINT>(c.name.size()));
        if (!*name)
            return E_OUTOFMEMORY;
    }
    if (time)
        *time = c.time;
    return S_OK;
}

STDMETHODIMP SplitterChapterBag::SetChapter(DWORD index, REFERENCE_TIME time, LPCWSTR name)
{
    if (index >= m_chapters.GetCount())
        return E_INVALIDARG;
    SplitterChapter& c = m_chapters[index];
    if (name) {
        // The one step that can throw comes first; a failed assignment leaves the old name, and
        // time and m_sorted are not yet changed.
        try {
            c.name = name;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    c.time = time;
    m_sorted = false;
    return S_OK;
}

STDMETHODIMP SplitterChapterBag::AppendChapter(REFERENCE_TIME time, LPCWSTR name)
{
    SplitterChapter c;
    c.order = static_cast<int>(InterlockedExchangeAdd(&g_chapterAppendCounter, 1));
    const size_t index = m_chapters.Add(std::move(c));
    if (index == CAtlArray<SplitterChapter>::InvalidIndex)
        return E_OUTOFMEMORY;
    const HRESULT hr = SetChapter(static_cast<DWORD>(index), time, name);
    // The blank entry is the last one, so taking it out again moves no other chapter.
    if (FAILED(hr))
        m_chapters.RemoveAt(index);
    return hr;
}

STDMETHODIMP SplitterChapterBag::RemoveChapter(DWORD index)
{
    if (index >= m_chapters.GetCount())
        return E_INVALIDARG;
    m_chapters.RemoveAt(index);
    return S_OK;
}

STDMETHODIMP SplitterChapterBag::RemoveAllChapters()
{
    m_chapters.RemoveAll();
    m_sorted = false;
    return S_OK;
}

STDMETHODIMP_(long) SplitterChapterBag::FindChapter(REFERENCE_TIME* time, BSTR* name)
{
    if (!time)
        return -1;
    SortChapters();
    const long n = static_cast<long>(m_chapters.GetCount());
    if (n == 0)
        return -1;
    const REFERENCE_TIME t = *time;
    long found;
    // Handles times at or after the last chapter, so that in the search below the entry at hi
    // starts after t.
    if (t >= m_chapters[n - 1].time) {
        found = n - 1;
    } else {
        // The last chapter at or before t.
        long lo = 0, hi = n - 1;
        found = -1;
        while (lo < hi) {
            const long mid = (lo + hi) / 2;
            const REFERENCE_TIME mt = m_chapters[mid].time;
            if (t == mt) {
                found = mid;
                break;
            }
            if (t < mt) {
                found = -1;
                // mid starts after t but stays as the upper bound; found is set again once the
                // search comes down to an entry at or before t, and stays -1 if t precedes the
                // first chapter.
                hi = hi == mid ? mid - 1 : mid;
            } else {
                found = mid;
                // With hi next to lo, mid equals lo and lo must step past it or the loop would not
                // end. Starts 0, 100, 200 and t = 150: mid 1 gives found 1 and lo 1, then mid 1
                // again moves lo to 2, and index 1 is returned with time 100.
                lo = lo == mid ? mid + 1 : mid;
            }
        }
    }
    if (found < 0)
        return -1;
    const SplitterChapter& c = m_chapters[found];
    *time = c.time;
    if (name)
        *name = SysAllocStringLen(c.name.data(), static_cast<UINT>(c.name.size()));
    return found;
}

STDMETHODIMP SplitterChapterBag::SortChapters()
{
    if (m_sorted)
        return S_FALSE;
    std::sort(m_chapters.GetData(), m_chapters.GetData() + m_chapters.GetCount(), ChapterBefore);
    m_sorted = true;
    return S_OK;
}
