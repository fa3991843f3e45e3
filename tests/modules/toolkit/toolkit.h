// Ids of the toolkit test module's dialogs and controls, shared by its resource script and the
// tests.
#pragma once

#define IDD_MAIN 100
#define IDD_PANEL 200
#define IDD_BROKEN 300
#define IDD_PICTURE 400
#define IDD_WRAPPED 1500
#define IDD_MAIN_DE 2100

#define IDC_FIELD 1001
#define IDC_SECOND 1002
#define IDC_CHECK 1003
#define IDC_PLACE 1004
#define IDC_CUSTOM 1005
#define IDC_HIGH 1006
#define IDC_TITLE 1007
#define IDC_EDIT 1008
#define IDC_BUTTON 1009
#define IDC_PANELFIELD 1010
#define IDC_PLAIN 1011

#define IDD_CONTROLS 500
#define IDC_SLIDER 1020
#define IDC_VSLIDER 1021
#define IDC_DISPLAY 1022
#define IDC_SCROLL 1023
#define IDC_POPUP 1024
#define IDC_LIST 1025
#define IDC_MULTI 1026
#define IDC_TABS 1027
#define IDC_PROGRESS 1028
#define IDC_FILTERED 1029
#define IDC_BOUND 1030
#define IDC_RADIO 1100
#define IDC_RADIOLAST 1104
#define IDC_IMAGE 1031

// Pictures: icons and bitmaps have ids of their own, so IDB_FLAG finds no icon.
#define IDI_FLAG 10
#define IDI_SQUARE 11
#define IDI_CUT 12
#define IDI_UNNAMED 13
#define IDB_SQUARE 20
#define IDB_FLAG 21
// The vertical style of trackbars, which the resource script does not know by name.
#define FIXTURE_VERTICAL 0x0002
