// DirectShow::DSIntWrapper: the holder of one COM interface pointer. Every
// part of the program that talks to DirectShow keeps its interfaces in
// wrappers of this family instead of raw pointers.
//
//   DirectShow::iMediaControl control(graphUnknown);  // owner; nothing asked yet
//   if (control.Run()) ...                            // queried now, then called
//   IMediaControl* raw = control;                     // no reference for the caller
//
// A wrapper has an owner (borrowed: never AddRef'd or released) from which
// it queries its interface on first use, and the held pointer, on which it
// owns exactly one reference. A query that fails leaves the wrapper attached
// and is tried again at the next call. Release, Attach, assignment and
// destruction give the reference back exactly once.
//
// The call rule of every wrapper method: query lazily; without the
// interface the result is false and nothing is called (the failure counts
// as E_NOINTERFACE); otherwise the method is called and succeeds when its
// HRESULT is not negative (S_FALSE counts as success). A failure throws an
// nDXError only while DirectShow::g_ThrowErrors is on and the code is not
// E_NOINTERFACE. Wrapper methods never log.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "nDXError.h"

namespace DirectShow {

// Whether failed wrapper calls throw nDXError. Off for the program's whole
// life; tests and clean-up code may change it.
extern bool g_ThrowErrors;

// Clears the throw switch for a scope (a clean-up that must never throw)
// and sets it again at the end when it was set at the start.
class NoThrowScope {
public:
    NoThrowScope();
    ~NoThrowScope();
    NoThrowScope(const NoThrowScope&) = delete;
    NoThrowScope& operator=(const NoThrowScope&) = delete;

private:
    bool m_bSaved;
};

// The failure step of the call rule: true for a success code; for a failure
// throws nDXError(hr) when the switch is on and hr is not E_NOINTERFACE,
// else false.
bool CheckResult(HRESULT hr);

// Throws nDXError(hr) when the switch is on and hr is not E_NOINTERFACE.
void ThrowIfSwitched(HRESULT hr);

// The failure step for a failure code: the throw rule, then false.
inline bool Fail(HRESULT hr)
{
    ThrowIfSwitched(hr);
    return false;
}

template <class I, const IID& iid> class DSIntWrapper {
public:
    using Interface = I;

    explicit DSIntWrapper(IUnknown* owner = nullptr) : m_pOwner(owner), m_pHeld(nullptr) {}

    // Slots in this order.
    virtual void Attach(IUnknown* owner)
    {
        DropHeld();
        m_pOwner = owner;
    }
    virtual bool QueryInterface()
    {
        if (!m_pHeld && m_pOwner) {
            void* out = nullptr;
            if (SUCCEEDED(m_pOwner->QueryInterface(iid, &out)) && out)
                m_pHeld = static_cast<I*>(out);
        }
        return m_pHeld != nullptr;
    }
    virtual bool IsValid()
    {
        if (!m_pHeld && m_pOwner)
            QueryInterface();
        return m_pHeld != nullptr;
    }
    virtual bool IsValidAnd(bool flag) { return IsValid() && flag; }
    virtual ~DSIntWrapper() { DSIntWrapper::Release(); }
    virtual bool Release()
    {
        m_pOwner = nullptr;
        return DropHeld();
    }

    // The interface (queried lazily), null when there is none; the caller
    // gets no reference.
    operator I*()
    {
        IsValid();
        return m_pHeld;
    }

    // Another interface of the held object; the caller owns what lands in
    // out. No lazy query: use it on a wrapper that already holds.
    bool GetInterface(REFIID other, void** out)
    {
        if (!out)
            return false;
        *out = nullptr;
        return m_pHeld && m_pHeld->QueryInterface(other, out) == S_OK;
    }

    // Inspection without a query.
    I* GetHeld() const { return m_pHeld; }
    IUnknown* GetOwner() const { return m_pOwner; }

    // For creation functions that write a new reference straight into the
    // held pointer (CoCreateInstance, BindToObject); the wrapper must hold
    // nothing.
    I** HeldAddress() { return &m_pHeld; }

    DSIntWrapper(const DSIntWrapper&) = delete;
    DSIntWrapper& operator=(const DSIntWrapper&) = delete;

protected:
    // The assignment of every wrapper class: gives back what this one held
    // (through the virtual Release), then shares the other's interface (one
    // more reference) or, when it holds none, its owner.
    void AssignFrom(const DSIntWrapper& other)
    {
        if (this == &other)
            return;
        I* held = other.m_pHeld;
        IUnknown* owner = other.m_pOwner;
        if (held)
            held->AddRef();  // before our Release: other may hold through us
        Release();
        if (held)
            m_pHeld = held;
        else
            m_pOwner = owner;
    }

    // The call rule around one interface call: f(I*) returns the HRESULT.
    template <class F> bool Call(F f)
    {
        if (!IsValid())
            return false;
        return CheckResult(f(m_pHeld));
    }

    // Gives back the held reference; an exception from a broken object's
    // Release is dropped, the pointer is cleared all the same.
    bool DropHeld()
    {
        I* held = m_pHeld;
        if (!held)
            return false;
        m_pHeld = nullptr;
        try {
            held->Release();
        } catch (...) {
        }
        return true;
    }

    IUnknown* m_pOwner;
    I* m_pHeld;
};

}  // namespace DirectShow

// The members every wrapper class has: the constructor from an owner, the
// copy constructor (an empty wrapper, then the assignment), the virtual
// destructor and the virtual assignment from a wrapper of the same class.
#define MVX_DS_WRAPPER(Class, I)                                                                                       \
public:                                                                                                                \
    using Base = ::DirectShow::DSIntWrapper<I, IID_##I>;                                                               \
    explicit Class(IUnknown* owner = nullptr) : Base(owner) {}                                                         \
    Class(const Class& other) : Base()                                                                                 \
    {                                                                                                                  \
        Base::AssignFrom(other);                                                                                       \
    }                                                                                                                  \
    ~Class() override {}                                                                                               \
    virtual Class& operator=(const Class& other)                                                                       \
    {                                                                                                                  \
        Base::AssignFrom(other);                                                                                       \
        return *this;                                                                                                  \
    }
