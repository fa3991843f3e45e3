// Ids of the dial test module's dialog and controls, shared by its resource script and the tests.
#pragma once

#define IDD_DIALS 100

#define IDC_DIAL 1001
#define IDC_DIALVALUE 1002
#define IDC_DIALTURNS 1003
#define IDC_COLOUR 1004
#define IDC_UNBOUND 1005
#define IDC_WIDECOLOUR 1006
