/*
 * Checks how a cut-list entry holds its time codes. Built from two pointers, it makes copies of
 * its own, and copying or assigning the entry copies them once more, so the entries can be
 * destroyed in any order. Built from integers it has no time codes: getStart returns null and the
 * integer getters carry the times.
 */
#include "snipwise/CutListElement.h"
#include "snipwise/TimeCode.h"

#include <gtest/gtest.h>

using qorv::CutListElement;
using qorv::TimeCode;

TEST(CutListElement, CopiesOwnTheirTimeCodes)
{
    TimeCode start(0, 0, 1, 5, 42), end(0, 0, 9, 0, 43);
    CutListElement* original = new CutListElement(2, &start, &end, 1);
    EXPECT_TRUE(original->ownsTimeCodes());
    EXPECT_NE(original->getStart(), &start);
    EXPECT_EQ(original->getStart()->getSeconds(), 1);
    EXPECT_EQ(original->getStart()->getTag(), 0) << "copy does not take the tag";
    {
        CutListElement copy(*original);
        EXPECT_NE(copy.getStart(), original->getStart());
        CutListElement assigned(0, 0, 0, 0);
        assigned = copy;
        EXPECT_NE(assigned.getEnd(), copy.getEnd());
        EXPECT_EQ(assigned.getEnd()->getSeconds(), 9);
        EXPECT_EQ(assigned.getSourceId(), 2);
        EXPECT_EQ(assigned.getDestinationId(), 1);
    }
    // The copies are gone; the original's time codes are intact.
    EXPECT_EQ(original->getStart()->getFrames(), 5.0f);
    EXPECT_EQ(original->getEnd()->getSeconds(), 9);
    CutListElement* viaBase = original;
    // If the inner copies had shared the original's pointers, this delete would free time codes
    // that went with them.
    delete viaBase;

    CutListElement plain(1, 100, 200, 3);
    EXPECT_FALSE(plain.ownsTimeCodes());
    EXPECT_EQ(plain.getStart(), nullptr);
    EXPECT_EQ(plain.getStartInt(), 100);
    EXPECT_EQ(plain.getEndInt(), 200);
    EXPECT_EQ(plain.getStartAfterCut(), 0);
    plain.setTimesAfterCut(10, 20);
    CutListElement plainCopy(plain);
    EXPECT_EQ(plainCopy.getEndAfterCut(), 20);
}
