// dsuRealVideoCompressProfile: one RealVideo sub-profile. The conversion
// itself runs in the outside RealVideo library, so the sub-profile only
// carries its name, the standard flag, the preprocessing settings and a
// bit-rate record that the user interface shows (never stored).
#pragma once

#include <strmif.h>

#include "AfxString.h"
#include "CBitrateCalculation.h"
#include "CPreprocessing.h"
#include "iDisplayItem.h"

class dsuRealVideoCompressProfile : public iDisplayItem, public CBitrateCalculation {
public:
    explicit dsuRealVideoCompressProfile(const char* profileName = "", bool isStandard = false);
    dsuRealVideoCompressProfile(const dsuRealVideoCompressProfile& other) : dsuRealVideoCompressProfile()
    {
        *this = other;
    }
    ~dsuRealVideoCompressProfile() override = default;
    dsuRealVideoCompressProfile& operator=(const dsuRealVideoCompressProfile& other);

    // "standard", "name" and the preprocessing element "m_Preprocessing".
    void Serialize(iArchive* archive) override;
    const char* GetText(int) override { return ""; }
    // The outside library converts the whole file: the graph gets nothing
    // of this format, and that is success.
    virtual int BuildCompressSection(const char*, IPin*, IPin*, int, int) { return 0; }

    CPreprocessing m_Preprocessing;
    CString name;
    bool standard;
};
