// Maps from Win32 handles to the layer's wrapper objects (internal).
//
// Permanent entries (objects that own or subclass their handle) are shared by
// the process and locked; temporary wrappers (FromHandle of a handle without
// a permanent object) belong to the thread that made them.  A temporary is a
// bare holder: trimming detaches it (handle set to null) and deletes it.
#pragma once

#include <unordered_map>

#include "AfxDefs.h"

template <class TObject, class THandle> class CAfxHandleMap {
public:
    // Called to make a new temporary wrapper, and to take the handle out of
    // one before it is deleted.
    typedef TObject* (*PFN_NEW)(THandle h);
    typedef void (*PFN_DETACH)(TObject* p);

    CAfxHandleMap(PFN_NEW pfnNew, PFN_DETACH pfnDetach) : m_pfnNew(pfnNew), m_pfnDetach(pfnDetach)
    {
        ::InitializeCriticalSection(&m_lock);
    }
    CAfxHandleMap(const CAfxHandleMap&) = delete;
    CAfxHandleMap& operator=(const CAfxHandleMap&) = delete;

    TObject* LookupPermanent(THandle h)
    {
        if (h == NULL)
            return nullptr;
        Lock lock(m_lock);
        auto it = m_permanent.find(h);
        return it == m_permanent.end() ? nullptr : it->second;
    }
    // The permanent object now answering h (null when another one holds it).
    bool SetPermanent(THandle h, TObject* p)
    {
        Lock lock(m_lock);
        auto it = m_permanent.find(h);
        if (it != m_permanent.end() && it->second != p)
            return false;
        m_permanent[h] = p;
        return true;
    }
    void RemovePermanent(THandle h, TObject* p)
    {
        Lock lock(m_lock);
        auto it = m_permanent.find(h);
        if (it != m_permanent.end() && it->second == p)
            m_permanent.erase(it);
    }

    TObject* LookupTemporary(THandle h)
    {
        auto& temp = Temp();
        auto it = temp.find(h);
        return it == temp.end() ? nullptr : it->second;
    }
    // The permanent object of h, else this thread's temporary one (made on
    // first use).  Null for a null handle.
    TObject* FromHandle(THandle h)
    {
        if (h == NULL)
            return nullptr;
        if (TObject* p = LookupPermanent(h))
            return p;
        auto& temp = Temp();
        auto it = temp.find(h);
        if (it != temp.end())
            return it->second;
        TObject* p = m_pfnNew(h);
        temp.emplace(h, p);
        return p;
    }
    // Deletes this thread's temporaries whose handle fails pfnStillValid (all
    // of them when it is null).
    void TrimTemporary(bool (*pfnStillValid)(THandle h))
    {
        auto& temp = Temp();
        for (auto it = temp.begin(); it != temp.end();) {
            if (pfnStillValid != nullptr && pfnStillValid(it->first)) {
                ++it;
                continue;
            }
            TObject* p = it->second;
            it = temp.erase(it);
            m_pfnDetach(p);
            delete p;
        }
    }

private:
    struct Lock {
        explicit Lock(CRITICAL_SECTION& cs) : m_cs(cs) { ::EnterCriticalSection(&m_cs); }
        ~Lock() { ::LeaveCriticalSection(&m_cs); }
        CRITICAL_SECTION& m_cs;
    };
    struct TempMap : std::unordered_map<THandle, TObject*> {
        PFN_DETACH pfnDetach = nullptr;
        ~TempMap()
        {
            for (auto& entry : *this) {
                pfnDetach(entry.second);
                delete entry.second;
            }
        }
    };
    TempMap& Temp()
    {
        // One temporary map per thread and handle type.
        static thread_local TempMap t_temp;
        t_temp.pfnDetach = m_pfnDetach;
        return t_temp;
    }

    PFN_NEW m_pfnNew;
    PFN_DETACH m_pfnDetach;
    CRITICAL_SECTION m_lock;
    std::unordered_map<THandle, TObject*> m_permanent;
};
