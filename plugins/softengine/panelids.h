// Ids of the engine panel's template and controls, shared by the resource script and the code.
#pragma once

#define IDD_SOFTPANEL 500
#define IDC_QUALITY 501
#define IDC_ANTIALIAS 502
#define IDC_THREADS 503
#define IDC_THREADSVALUE 504
#define IDC_OWNBACK 505
#define IDC_BACKRED 506
#define IDC_BACKGREEN 507
#define IDC_BACKBLUE 508
#define IDC_BACKREDVALUE 509
#define IDC_BACKGREENVALUE 510
#define IDC_BACKBLUEVALUE 511
#define IDC_BACKCOLOUR 512
