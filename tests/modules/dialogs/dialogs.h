// Ids of the test module's dialogs and controls, shared by its resource script and the tests.
#pragma once

#define IDD_FORM 100
#define IDD_PANEL 200
#define IDD_BROKEN 300
#define IDD_HOST 400

#define IDC_NAME 1001
#define IDC_AGE 1002
#define IDC_CHECK 1003
#define IDC_RADIO1 1004
#define IDC_RADIO2 1005
#define IDC_RADIO3 1006
#define IDC_GROUP 1007
#define IDC_LABEL 1008
#define IDC_PLACE 1009
#define IDC_HIDDEN 1010
#define IDC_LIST 1011
