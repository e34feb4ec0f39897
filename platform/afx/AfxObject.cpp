/*
 * Answers questions about an object's class from descriptors that static constructors link into
 * one chain as the program starts. An object's virtual GetRuntimeClass supplies its descriptor,
 * from which IsKindOf climbs the base-class links; lookup and creation by name walk the separate
 * chain of registered classes instead.
 */
#include "AfxObject.h"

#include <string.h>

namespace {
// Zero-initialised before any static constructor runs.
CRuntimeClass* g_firstClass;
}  // namespace

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass)
{
    // Pushing at the head means that FromName returns the class registered last when two share a
    // name.
    pNewClass->m_pNextClass = g_firstClass;
    g_firstClass = pNewClass;
}

CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, NULL, NULL, NULL};
static AFX_CLASSINIT _init_CObject(&CObject::classCObject);

CRuntimeClass* CObject::GetRuntimeClass() const
{
    return RUNTIME_CLASS(CObject);
}

void CObject::Serialize(CArchive&) {}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

BOOL CObject::IsSerializable() const
{
    // Both IMPLEMENT macros store 0xFFFF, so a class declared through them answers FALSE.
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : NULL;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    if (!pBaseClass)
        return FALSE;
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == pBaseClass || strcmp(c->m_lpszClassName, pBaseClass->m_lpszClassName) == 0)
            return TRUE;
    return FALSE;
}

CRuntimeClass* PASCAL CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    if (!lpszClassName)
        return NULL;
    for (CRuntimeClass* c = g_firstClass; c; c = c->m_pNextClass)
        if (strcmp(c->m_lpszClassName, lpszClassName) == 0)
            return c;
    return NULL;
}

CObject* PASCAL CRuntimeClass::CreateObject(LPCSTR lpszClassName)
{
    CRuntimeClass* c = FromName(lpszClassName);
    return c ? c->CreateObject() : NULL;
}

CObject* AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject)
{
    // The null test must come first, since IsKindOf makes a virtual call on the object.
    return pObject && pObject->IsKindOf(pClass) ? pObject : NULL;
}
