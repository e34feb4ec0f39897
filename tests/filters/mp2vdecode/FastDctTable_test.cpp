#include <gtest/gtest.h>

#include "FastDctTable.h"

// Every look-ahead decodes as the full table decodes it, codes of every
// length included.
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
            const FastDctTable::Entry& f = t.fast.Lookup(peek16);
            const VlcTable::Entry& e = t.full.Lookup(peek16);
            SCOPED_TRACE(testing::Message() << t.name << " bits " << std::hex << peek16);
            const bool code = e.length != 0;
            ASSERT_EQ(code, f.level != 0);
            if (!code)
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
        // Nearly every look-ahead begins a code.
        EXPECT_GT(answered, 0xFF00) << t.name;
    }
}
