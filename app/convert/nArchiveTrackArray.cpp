/*
 * Assigns one archive request to another; pointers are copied, not what they point to.
 */
#include "nArchiveTrackArray.h"

nArchiveTrackArray& nArchiveTrackArray::operator=(const nArchiveTrackArray& other)
{
    if (this == &other)
        return *this;
    // Runs after the self-check, since this would empty the source too.
    m_Tracks.RemoveAll();
    m_Tracks.Append(other.m_Tracks);
    m_ImageFile = other.m_ImageFile;
    m_pMenu = other.m_pMenu;
    m_Mode = other.m_Mode;
    m_ProjectType = other.m_ProjectType;
    m_TVStandard = other.m_TVStandard;
    m_bDvdFolder = other.m_bDvdFolder;
    return *this;
}
