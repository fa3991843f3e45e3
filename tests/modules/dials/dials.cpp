// A test module that carries only resources: the template of the dial and colour button tests.
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

FIXTURE_EXPORT int fixture_dials_marker() {
    return 13;
}
