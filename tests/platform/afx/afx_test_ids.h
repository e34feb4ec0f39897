#pragma once
// String ids of the test string table (English and German).
#define IDS_TEST_OPEN 101
#define IDS_TEST_ENGLISH_ONLY 102
#define IDS_TEST_SECOND_BLOCK 130
