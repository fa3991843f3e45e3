// Ids of the test program's host dialog, shared by its resource script and the tests.
#pragma once

#define IDD_TESTHOST 100
#define IDC_TESTPLACE 101
