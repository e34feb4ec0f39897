/*
 * Do-nothing defaults for list rows, so that a row class overrides just what it needs. GetName and
 * Compare go through the virtual GetText, so overriding GetText alone also changes the row's name
 * and its sort order.
 */
#include "iDisplayItem.h"

#include <mbstring.h>

void iDisplayItem::Serialize(iArchive*) {}

const char* iDisplayItem::GetName()
{
    return GetText(0);
}

const char* iDisplayItem::GetText(int)
{
    return "";
}

void iDisplayItem::Edit(int) {}

void iDisplayItem::Activate(bool, int) {}

void iDisplayItem::Reserved(int) {}

int iDisplayItem::GetNumber(int)
{
    return 0;
}

void iDisplayItem::Action(int, int, int, int) {}

bool iDisplayItem::Draw(DrawItemRecord*)
{
    return false;
}

bool iDisplayItem::OnMouse(MouseItemRecord*)
{
    return false;
}

bool iDisplayItem::GetProperty(DisplayProperty*, int)
{
    return false;
}

bool iDisplayItem::Update(int)
{
    return false;
}

int iDisplayItem::Compare(iDisplayItem* other, int column)
{
    // A null row or null text counts as "", which sorts before every non-empty text.
    const char* mine = GetText(column);
    const char* theirs = other ? other->GetText(column) : "";
    return _mbscmp(reinterpret_cast<const unsigned char*>(mine ? mine : ""),
                   reinterpret_cast<const unsigned char*>(theirs ? theirs : ""));
}
