// Our own small subset of ATL's base helpers: the owning pointer CAutoPtr
// and the critical-section classes with their scoped lock.
#pragma once

#include <windows.h>

// Owns one object made with new. Copying hands the ownership over (the
// source becomes null), as ATL's CAutoPtr does; moves do the same.
template <typename T> class CAutoPtr {
public:
    CAutoPtr() = default;
    explicit CAutoPtr(T* p) : m_p(p) {}
    CAutoPtr(CAutoPtr& other) : m_p(other.Detach()) {}
    CAutoPtr(CAutoPtr&& other) noexcept : m_p(other.Detach()) {}
    template <typename U> CAutoPtr(CAutoPtr<U>& other) : m_p(other.Detach()) {}
    ~CAutoPtr() { Free(); }

    CAutoPtr& operator=(CAutoPtr& other)
    {
        if (this != &other)
            Attach(other.Detach());
        return *this;
    }
    CAutoPtr& operator=(CAutoPtr&& other) noexcept
    {
        if (this != &other)
            Attach(other.Detach());
        return *this;
    }

    operator T*() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }

    // Takes ownership of p, deleting what was held before.
    void Attach(T* p)
    {
        if (p != m_p) {
            delete m_p;
            m_p = p;
        }
    }
    T* Detach()
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    void Free()
    {
        delete m_p;
        m_p = nullptr;
    }

    T* m_p = nullptr;
};

// A Win32 critical section with explicit Init and Term.
class CComCriticalSection {
public:
    CComCriticalSection() { ZeroMemory(&m_sec, sizeof(m_sec)); }
    CComCriticalSection(const CComCriticalSection&) = delete;
    CComCriticalSection& operator=(const CComCriticalSection&) = delete;

    HRESULT Init()
    {
        if (!m_initialised) {
            InitializeCriticalSection(&m_sec);
            m_initialised = true;
        }
        return S_OK;
    }
    HRESULT Term()
    {
        if (m_initialised) {
            DeleteCriticalSection(&m_sec);
            m_initialised = false;
        }
        return S_OK;
    }
    HRESULT Lock()
    {
        EnterCriticalSection(&m_sec);
        return S_OK;
    }
    HRESULT Unlock()
    {
        LeaveCriticalSection(&m_sec);
        return S_OK;
    }

    CRITICAL_SECTION m_sec;

private:
    bool m_initialised = false;
};

// A critical section that lives exactly as long as its object.
class CComAutoCriticalSection : public CComCriticalSection {
public:
    CComAutoCriticalSection() { Init(); }
    ~CComAutoCriticalSection() { Term(); }
};

// Holds a critical section for the life of the scope (or until Unlock).
template <class TLock> class CComCritSecLock {
public:
    explicit CComCritSecLock(TLock& cs, bool initialLock = true) : m_cs(cs)
    {
        if (initialLock)
            Lock();
    }
    ~CComCritSecLock()
    {
        if (m_locked)
            Unlock();
    }
    CComCritSecLock(const CComCritSecLock&) = delete;
    CComCritSecLock& operator=(const CComCritSecLock&) = delete;

    HRESULT Lock()
    {
        if (!m_locked) {
            m_cs.Lock();
            m_locked = true;
        }
        return S_OK;
    }
    void Unlock()
    {
        if (m_locked) {
            m_cs.Unlock();
            m_locked = false;
        }
    }

private:
    TLock& m_cs;
    bool m_locked = false;
};
