// Our MFC-like class layer over Win32 (ANSI): the core, non-window classes.
// Include this one header.  What the layer offers, by header; extend it here
// first, deliberately, when a module needs more.
//
// AfxDefs.h      <windows.h>, the trace (ASSERT, EXECUTE_ASSERT), VERIFY,
//                AFX_PRINTF (format check), POSITION
// AfxModule.h    AfxGetInstanceHandle / AfxSetInstanceHandle,
//                AfxGetResourceHandle / AfxSetResourceHandle (default: the
//                module that links the layer)
// AfxObject.h    CObject (GetRuntimeClass, virtual destructor, Serialize,
//                IsKindOf, IsSerializable), CRuntimeClass (m_lpszClassName,
//                m_pBaseClass, CreateObject, IsDerivedFrom, FromName),
//                DECLARE_/IMPLEMENT_DYNAMIC, DECLARE_/IMPLEMENT_DYNCREATE,
//                RUNTIME_CLASS, DYNAMIC_DOWNCAST, STATIC_DOWNCAST
// AfxString.h    CString: construction (text, text+length, char×n), =, +=, +,
//                comparisons (== != < > <= >= with CString and const char*),
//                Compare/CompareNoCase/Collate/CollateNoCase, GetLength,
//                IsEmpty, Empty, GetAt/SetAt/[], operator const char*,
//                GetString, SetString, Append, AppendChar, Mid/Left/Right,
//                SpanIncluding/SpanExcluding, MakeUpper/MakeLower/MakeReverse,
//                Replace, Remove, Insert, Delete, Trim/TrimLeft/TrimRight,
//                Find/ReverseFind/FindOneOf, Tokenize, Format/FormatV/
//                AppendFormat/AppendFormatV (any length), LoadString (thread
//                language), GetBuffer/GetBufferSetLength/ReleaseBuffer/
//                Preallocate/FreeExtra/GetAllocLength, AllocSysString;
//                AfxExtractSubString
// AfxColl.h      CStringList (AddHead/AddTail/RemoveHead/RemoveTail/GetHead/
//                GetTail/GetHeadPosition/GetTailPosition/GetNext/GetPrev/
//                GetAt/SetAt/RemoveAt/InsertBefore/InsertAfter/Find/FindIndex/
//                GetCount/IsEmpty/RemoveAll), CStringArray (GetSize/GetCount/
//                GetUpperBound/SetSize/Add/Append/Copy/GetAt/SetAt/ElementAt/
//                []/SetAtGrow/InsertAt/RemoveAt/RemoveAll/GetData/FreeExtra)
// AfxException.h CException (Delete, GetErrorMessage, ReportError),
//                CSimpleException, CMemoryException, CNotSupportedException,
//                CInvalidArgException, CResourceException, CUserException,
//                CFileException (causes, m_cause, m_lOsError, m_strFileName,
//                OsErrorToException, ThrowOsError), CArchiveException (causes,
//                7 = badSchema), AfxThrowMemoryException,
//                AfxThrowNotSupportedException, AfxThrowInvalidArgException,
//                AfxThrowResourceException, AfxThrowUserException,
//                AfxThrowFileException, AfxThrowArchiveException,
//                TRY/CATCH/AND_CATCH/END_CATCH/CATCH_ALL/THROW/THROW_LAST
//                (exceptions are thrown as pointers)
// AfxTime.h      CTime (GetCurrentTime, from time/SYSTEMTIME/FILETIME, GetTime,
//                Get{Year,Month,Day,Hour,Minute,Second,DayOfWeek}, GetLocalTm,
//                GetGmtTm, GetAsSystemTime, GetAsFileTime, Format, FormatGmt,
//                arithmetic), CTimeSpan
// AfxFile.h      CFile (Open, constructor that throws, Read, ReadFull, Write,
//                Seek/SeekToBegin/SeekToEnd, GetPosition, GetLength, SetLength,
//                LockRange/UnlockRange, Flush, Close, Abort, GetFileName/
//                GetFileTitle/GetFilePath/SetFilePath, GetStatus (member and
//                static), Rename, Remove), CFileStatus
// AfxSync.h      CSyncObject, CCriticalSection, CMutex, CEvent, CSemaphore,
//                CSingleLock
// AfxGeometry.h  CPoint, CSize, CRect
#pragma once

#include "AfxDefs.h"
#include "AfxModule.h"
#include "AfxObject.h"
#include "AfxString.h"
#include "AfxColl.h"
#include "AfxException.h"
#include "AfxTime.h"
#include "AfxFile.h"
#include "AfxSync.h"
#include "AfxGeometry.h"
