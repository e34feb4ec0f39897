/*
 * Numbers the dialog and the controls that its test looks up.
 */
#pragma once
#define IDD_HARNESS 100
#define IDC_LABEL 1001
#define IDC_EDIT 1002
