// Ids of the vek command's own dialog templates.
#pragma once

#define IDD_PANELHOST 100
#define IDC_PANELPLACE 101
