// A test module that carries only resources: the dialog toolkit's templates.
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

FIXTURE_EXPORT int fixture_toolkit_marker() {
    return 12;
}
