// The wrapper template and its call rule, over a reference-counting fake
// object: lazy query and retry, reference counts of copies, success codes,
// the throw switch and its scope guard.
#include <gtest/gtest.h>

#include "MediaGraph.h"

#include <dxerr9.h>

namespace {

// An object that can answer IConfigAviMux (or refuse it) and counts what
// is done to it.
class FakeMux : public IConfigAviMux {
public:
    bool offer = true;
    HRESULT result = S_OK;
    // Moved only by AddRef and Release, so each test can compare it with 1 plus the number of
    // wrappers that hold the interface.
    LONG refs = 1;  // the test's own
    int queries = 0;
    int calls = 0;
    LONG lastStream = -1;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        // Counted before the interface id is looked at, so a refused query counts too; the retry
        // test needs that to see 1 after the refusal and 2 after the success.
        ++queries;
        *ppv = nullptr;
        if (riid == IID_IUnknown || (offer && riid == IID_IConfigAviMux)) {
            *ppv = static_cast<IConfigAviMux*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
    // Only counts down and never deletes: the fakes live on the stack, and the tests read the
    // count after the wrappers are gone.
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }
    STDMETHODIMP SetMasterStream(LONG stream) override
    {
        // Counted whatever result holds, so a call that fails still shows as having reached the
        // object.
        ++calls;
        lastStream = stream;
        return result;
    }
    STDMETHODIMP GetMasterStream(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetOutputCompatibilityIndex(BOOL) override
    {
        ++calls;
        return result;
    }
    STDMETHODIMP GetOutputCompatibilityIndex(BOOL*) override { return E_NOTIMPL; }
};

// Leaves the throw switch as it found it, whatever a test does.
struct SwitchGuard {
    // The switch is a global, so a value left behind would change how later tests fail. The
    // destructor also runs when an ASSERT leaves the test early.
    bool saved = DirectShow::g_ThrowErrors;
    ~SwitchGuard() { DirectShow::g_ThrowErrors = saved; }
};

}  // namespace

TEST(Wrappers, EmptyWrapperAnswersFalseAndCallsNothing)
{
    SwitchGuard guard;
    DirectShow::g_ThrowErrors = true;  // a missing interface never throws
    DirectShow::iConfigAviMux empty;
    EXPECT_FALSE(empty.SetMasterStream(1));
    EXPECT_FALSE(empty.SetOutputCompatibilityIndex(TRUE));
    EXPECT_FALSE(empty.IsValid());
    EXPECT_FALSE(empty.IsValidAnd(true));
    EXPECT_EQ(static_cast<IConfigAviMux*>(empty), nullptr);
    EXPECT_FALSE(empty.Release());
}

TEST(Wrappers, FailedQueryIsRetriedAtTheNextCall)
{
    FakeMux mux;
    mux.offer = false;
    {
        DirectShow::iConfigAviMux wrapper(&mux);
        EXPECT_EQ(mux.queries, 0);  // nothing asked before the first use
        // The refusal ends the call before it reaches the object, but the wrapper keeps its owner
        // and can ask again.
        EXPECT_FALSE(wrapper.SetMasterStream(3));
        EXPECT_EQ(mux.queries, 1);
        EXPECT_EQ(mux.calls, 0);
        EXPECT_EQ(wrapper.GetOwner(), &mux);  // still attached

        mux.offer = true;
        EXPECT_TRUE(wrapper.SetMasterStream(3));
        EXPECT_EQ(mux.queries, 2);
        EXPECT_EQ(mux.calls, 1);
        EXPECT_EQ(mux.lastStream, 3);
        EXPECT_TRUE(wrapper.SetMasterStream(4));
        EXPECT_EQ(mux.queries, 2);  // held now: no further query
        EXPECT_EQ(mux.refs, 2);
    }
    // The end of the scope destroyed the wrapper, which gave back the reference from its one
    // successful query: 2 down to 1.
    EXPECT_EQ(mux.refs, 1);
}

TEST(Wrappers, CopiesAndAssignmentsTakeExactlyOneReferenceEach)
{
    FakeMux mux;
    {
        DirectShow::iConfigAviMux a(&mux);
        // IsValid runs the pending query, taking the count from 1 to 2, so the copies below start
        // from a held interface.
        ASSERT_TRUE(a.IsValid());
        EXPECT_EQ(mux.refs, 2);
        DirectShow::iConfigAviMux b(a);
        EXPECT_EQ(mux.refs, 3);
        EXPECT_EQ(b.GetHeld(), a.GetHeld());
        DirectShow::iConfigAviMux c;
        c = a;
        EXPECT_EQ(mux.refs, 4);
        // c already holds this object, so the count goes from 4 to 3 and back to 4.
        c = b;  // gives its own back first
        EXPECT_EQ(mux.refs, 4);
        // Self-assignment has to come out even: releasing first and then copying the emptied
        // pointer would leave 3.
        c = c;
        EXPECT_EQ(mux.refs, 4);
        EXPECT_EQ(mux.queries, 1);
        EXPECT_TRUE(b.Release());
        EXPECT_EQ(mux.refs, 3);
        EXPECT_FALSE(b.Release());  // nothing left to give back
    }
    // a and c give theirs back at the end of the scope while b has none left: 3 - 2 = 1.
    EXPECT_EQ(mux.refs, 1);
}

TEST(Wrappers, AssignmentFromAnAttachedWrapperCopiesTheOwner)
{
    FakeMux mux;
    DirectShow::iConfigAviMux attached(&mux);
    DirectShow::iConfigAviMux copy;
    copy = attached;
    EXPECT_EQ(mux.queries, 0);
    EXPECT_EQ(copy.GetOwner(), &mux);
    EXPECT_EQ(copy.GetHeld(), nullptr);
    EXPECT_TRUE(copy.SetMasterStream(1));  // queries on first use
    EXPECT_EQ(mux.queries, 1);
    // Only the copy has queried; the wrapper it was assigned from still holds nothing, so the
    // count is 1 + 1.
    EXPECT_EQ(mux.refs, 2);
    copy.Release();
    EXPECT_EQ(mux.refs, 1);
}

TEST(Wrappers, ReleaseOfAnAttachedWrapperClearsTheOwner)
{
    FakeMux mux;
    DirectShow::iConfigAviMux wrapper(&mux);
    // False because no interface was held, yet the owner is dropped all the same, so the next call
    // has nothing to query.
    EXPECT_FALSE(wrapper.Release());
    EXPECT_EQ(wrapper.GetOwner(), nullptr);
    EXPECT_FALSE(wrapper.SetMasterStream(1));
    EXPECT_EQ(mux.queries, 0);

    wrapper.Attach(&mux);
    ASSERT_TRUE(wrapper.IsValid());
    wrapper.Attach(&mux);  // gives the held reference back, queries nothing yet
    EXPECT_EQ(mux.refs, 1);
    EXPECT_EQ(mux.queries, 1);
}

TEST(Wrappers, SuccessCodesCountAsSuccessAndFailuresThrowOnlyWithTheSwitch)
{
    SwitchGuard guard;
    FakeMux mux;
    DirectShow::iConfigAviMux wrapper(&mux);

    // S_FALSE is a non-negative HRESULT other than S_OK, so a wrapper comparing with S_OK would
    // fail here.
    mux.result = S_FALSE;
    EXPECT_TRUE(wrapper.SetMasterStream(1));
    mux.result = E_FAIL;
    EXPECT_FALSE(wrapper.SetMasterStream(1));  // the switch is off

    DirectShow::g_ThrowErrors = true;
    try {
        wrapper.SetMasterStream(1);
        ADD_FAILURE() << "no exception";
    } catch (const nDXError& error) {
        EXPECT_EQ(error.m_Code, E_FAIL);
        EXPECT_STREQ(error.m_Name, DXGetErrorString9A(E_FAIL));
        EXPECT_STREQ(error.m_Name, "E_FAIL");
        EXPECT_STREQ(error.m_Description, DXGetErrorDescription9A(E_FAIL));
        EXPECT_TRUE(error.m_Text.IsEmpty());
        EXPECT_FALSE(error.m_bLogged);
    }
    mux.result = E_NOINTERFACE;  // never thrown, whatever the switch says
    EXPECT_FALSE(wrapper.SetMasterStream(1));

    mux.result = VFW_E_NOT_CONNECTED;
    {
        // The scope clears the switch and puts the saved value back at its end. The outer one
        // saved true; the inner one saves false, so its end must not turn throwing on while the
        // outer one is open.
        DirectShow::NoThrowScope outer;
        EXPECT_FALSE(DirectShow::g_ThrowErrors);
        EXPECT_FALSE(wrapper.SetMasterStream(1));
        {
            DirectShow::NoThrowScope inner;  // saved false: leaves it false
        }
        EXPECT_FALSE(DirectShow::g_ThrowErrors);
    }
    EXPECT_TRUE(DirectShow::g_ThrowErrors);
    try {
        wrapper.SetMasterStream(1);
        ADD_FAILURE() << "no exception";
    } catch (const nDXError& error) {
        EXPECT_EQ(error.m_Code, VFW_E_NOT_CONNECTED);
        EXPECT_NE(std::string(error.m_Name).find("VFW_E_NOT_CONNECTED"), std::string::npos);
    }
    // S_FALSE once, E_FAIL twice, E_NOINTERFACE once and VFW_E_NOT_CONNECTED twice make six:
    // neither a failure nor a throw made the wrapper drop its interface.
    EXPECT_EQ(mux.calls, 6);
}

TEST(Wrappers, ErrorRecordsCopyEveryFieldAndNameUnknownCodes)
{
    nDXError error(E_OUTOFMEMORY);
    error.m_Text = "while adding the encoder";
    error.m_bLogged = true;
    nDXError copy(error);
    EXPECT_EQ(copy.m_Code, E_OUTOFMEMORY);
    EXPECT_STREQ(copy.m_Name, "E_OUTOFMEMORY");
    EXPECT_STREQ(copy.m_Description, error.m_Description);
    EXPECT_FALSE(copy.m_Description.IsEmpty());
    EXPECT_STREQ(copy.m_Text, "while adding the encoder");
    EXPECT_TRUE(copy.m_bLogged);

    // Even a code without a known name has to give non-empty texts, so a message built from them
    // is not blank.
    nDXError unknown(static_cast<HRESULT>(0xA0BC1234));
    EXPECT_FALSE(unknown.m_Name.IsEmpty());
    EXPECT_FALSE(unknown.m_Description.IsEmpty());
}
