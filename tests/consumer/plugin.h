// Ids shared by the outside plug-in's code and its resource script.
#pragma once

#define IDS_PLUGIN_NAME 1
