// CObject and run-time class information.
//
//   class CFoo : public CObject { DECLARE_DYNAMIC(CFoo) ... };
//   IMPLEMENT_DYNAMIC(CFoo, CObject)          // in one .cpp
//   DECLARE_DYNCREATE / IMPLEMENT_DYNCREATE   // adds CreateObject()
//   p->IsKindOf(RUNTIME_CLASS(CFoo)), p->GetRuntimeClass()->m_lpszClassName,
//   DYNAMIC_DOWNCAST(CFoo, p)                 // null when p is no CFoo
//   CRuntimeClass::FromName("CFoo")           // every class implemented in
//                                             // this module, by name
#pragma once

#include "AfxDefs.h"

class CObject;
class CArchive;  // binary archives are not part of the layer

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;  // 0xFFFF: not serialisable
    CObject*(PASCAL* m_pfnCreateObject)();
    CRuntimeClass* m_pBaseClass;
    CRuntimeClass* m_pNextClass;  // chain of the module's classes

    // A new object of the class (null when the class is not DYNCREATE).
    CObject* CreateObject() const;
    // True for this class and every class it derives from.  Classes are told
    // apart by name, so objects made by another module's copy of a class match.
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    static CRuntimeClass* PASCAL FromName(LPCSTR lpszClassName);
    static CObject* PASCAL CreateObject(LPCSTR lpszClassName);
};

// Adds a class to the module's chain during static initialisation.
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                                                                                    \
public:                                                                                                                \
    static CRuntimeClass class##class_name;                                                                            \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                                                  \
    DECLARE_DYNAMIC(class_name)                                                                                        \
    static CObject* PASCAL CreateObject();

#define MVX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, pfnNew)                                        \
    CRuntimeClass class_name::class##class_name = {                                                                    \
        #class_name, sizeof(class_name), schema, pfnNew, RUNTIME_CLASS(base_class_name), NULL};                        \
    static AFX_CLASSINIT _init_##class_name(&class_name::class##class_name);                                           \
    CRuntimeClass* class_name::GetRuntimeClass() const                                                                 \
    {                                                                                                                  \
        return RUNTIME_CLASS(class_name);                                                                              \
    }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                                 \
    MVX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, NULL)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                                               \
    CObject* PASCAL class_name::CreateObject()                                                                         \
    {                                                                                                                  \
        return new class_name;                                                                                         \
    }                                                                                                                  \
    MVX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

class CObject {
public:
    static CRuntimeClass classCObject;
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    // The base serialisation does nothing.
    virtual void Serialize(CArchive& ar);

    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    BOOL IsSerializable() const;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// The object when it is of class pClass (or derived), else null.
CObject* AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject);
#define DYNAMIC_DOWNCAST(class_name, object)                                                                           \
    (static_cast<class_name*>(AfxDynamicDownCast(RUNTIME_CLASS(class_name), (object))))
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))
