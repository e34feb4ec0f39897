// Resource ids of the test module's property page.
#pragma once

#define IDD_TESTPAGE 100
#define IDS_TESTPAGE_TITLE 101
#define IDC_LEVEL 1001
