// Resource ids of the foundation tests (foundation_test.rc).
#pragma once

#define IDS_TEST_GREETING 9001
#define IDS_TEST_MISSING 9002  // in no table
#define IDS_TEST_FORMAT 9003   // "Track %d of %s"

// Menus of the translation walk.
#define IDR_TEST_MENU 9050
#define ID_TEST_FIRST 9051

// The dialog of the skinning and routing tests.
#define IDD_TEST_CHILDREN 9100
#define IDC_TEST_BUTTON 9101        // has a string
#define IDC_TEST_BUTTON_PLAIN 9102  // has none
#define IDC_TEST_LABEL 9103         // has a string
#define IDC_TEST_EDIT 9104          // has a string, but is an edit field
#define IDC_TEST_LISTBOX 9105       // has a string, but is a list box
#define IDC_TEST_OWNED 9106         // has a string, but the dialog subclasses it
#define IDC_TEST_ROUTED 9107        // a command the module handles
#define IDC_TEST_UNROUTED 9108      // a command nobody handles
