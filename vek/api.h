// Export macro of libvek: marks the classes and functions that plug-in modules and hosts link to.
// VEK_EXPORT marks what a module itself offers to the programs that load it.
#pragma once

#if defined(_WIN32)
#define VEK_EXPORT __declspec(dllexport)
#if defined(VEK_BUILDING)
#define VEK_API __declspec(dllexport)
#else
#define VEK_API __declspec(dllimport)
#endif
#else
#define VEK_EXPORT __attribute__((visibility("default")))
#if defined(VEK_BUILDING)
#define VEK_API VEK_EXPORT
#else
#define VEK_API
#endif
#endif
