// Ids of the test module's strings, shared by its resource script and the tests.
#pragma once

#define IDS_HELLO 100
#define IDS_ONLYBASE 101
#define IDS_EMPTYDE 102
#define IDS_ONLYDE 103
#define IDS_DIGITS 104
#define IDS_ESCAPES 105
#define IDS_ACCENT 106
#define IDS_EMPTY 107
// (IDS_HIGH + LANG_DE_OFFSET) modulo 65536 is IDS_WRAPPED.
#define IDS_HIGH 64000
#define IDS_WRAPPED 464
