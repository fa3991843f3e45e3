// Export macro of libvek: marks the classes and functions that plug-in modules and hosts link to.
#pragma once

#if defined(VEK_BUILDING)
#define VEK_API __attribute__((visibility("default")))
#else
#define VEK_API
#endif
