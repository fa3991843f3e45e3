// A test module that carries only resources: dialog templates.
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

FIXTURE_EXPORT int fixture_dialogs_marker() {
    return 11;
}
