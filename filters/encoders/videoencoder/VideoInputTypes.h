// The input subtypes both video encoders take, as a check and as the
// registration's pin types, and the page list of ISpecifyPropertyPages.
#pragma once

#include <DShowBase.h>

bool IsEncoderInputSubtype(const GUID& subtype);

extern const AMOVIESETUP_MEDIATYPE g_EncoderInputPinTypes[];
extern const UINT g_EncoderInputPinTypeCount;

// One page: E_POINTER for a null list, E_OUTOFMEMORY without memory.
HRESULT SinglePage(CAUUID* pages, REFCLSID page);
