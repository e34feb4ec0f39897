#include <gtest/gtest.h>

#include "FastDctTable.h"

// Every look-ahead the first step answers decodes as the full table
// decodes it, and it answers every code of up to its width.
TEST(FastDctTable, AgreesWithTheFullTableOnEveryLookAhead)
{
    const struct {
        const char* name;
        const FastDctTable& fast;
        const VlcTable& full;
    } tables[] = {{"B-14", FastDctTableZero(), DctTableZero}, {"B-15", FastDctTableOne(), DctTableOne}};
    for (const auto& t : tables) {
        int answered = 0;
        for (uint32_t peek16 = 0; peek16 < 0x10000; ++peek16) {
            const FastDctTable::Entry& f = t.fast.Lookup(peek16 >> (16 - FastDctTable::Bits));
            const VlcTable::Entry& e = t.full.Lookup(peek16);
            SCOPED_TRACE(testing::Message() << t.name << " bits " << std::hex << peek16);
            const bool shortCode = e.length != 0 && e.length <= FastDctTable::Bits;
            ASSERT_EQ(shortCode, f.level != 0);
            if (!shortCode)
                continue;
            ++answered;
            ASSERT_EQ(e.length, f.length);
            if (e.value < 0) {
                ASSERT_EQ(e.value, f.level);
            } else {
                ASSERT_EQ(DctRun(e.value), f.run);
                ASSERT_EQ(DctLevel(e.value), f.level);
            }
        }
        // Short codes cover nearly every look-ahead.
        EXPECT_GT(answered, 0xF000) << t.name;
    }
}
