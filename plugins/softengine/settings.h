// The engine's settings, kept in the host's configuration key, and what they mean for a frame.
#pragma once

namespace vekutil {
class registry;
}

namespace softengine {

// The values are read from the host's configuration key at every beginsequence and render,
// under the names below; a missing or unreadable value keeps its default, so an engine with
// no host or no open key draws as it always did.
struct settings {
    // 0 draft: one sample per pixel whatever else is set; 1 normal: the antialias choice, the
    // samples deciding coverage only; 2 best: the antialias choice, but never fewer than 2 x 2
    // samples, each coloured on its own.
    long quality = 1;
    // 0: the effect's own antialias option; 1 to 4: that many samples per side (1 = none).
    long antialias = 0;
    // 0: automatic (VEK_SOFTENGINE_THREADS, else the processor cores); else 1 to maxthreads.
    long threads = 0;
    // When set, frames start filled with this colour (0x00BBGGRR, opaque) instead of the
    // render's background colour.
    bool ownback = false;
    long back = 0;

    bool operator==(settings const&) const = default;
};

inline constexpr long maxthreads = 64;
inline constexpr long largestquality = 2;
inline constexpr long largestantialias = 4;

// Names of the values in the configuration key.
inline constexpr char const qualityvalue[] = "SoftEngine_Quality";
inline constexpr char const antialiasvalue[] = "SoftEngine_Antialias";
inline constexpr char const threadsvalue[] = "SoftEngine_Threads";
inline constexpr char const ownbackvalue[] = "SoftEngine_OwnBack";
inline constexpr char const backvalue[] = "SoftEngine_Back";

// Values out of range are brought into range.
settings readsettings(vekutil::registry* key);
// False when the key is null or a value cannot be written.
bool writesettings(vekutil::registry* key, settings const& s);
settings clamped(settings s);

// Samples per side of a pixel, 1 to largestantialias, for an effect whose own antialias
// option is `effectantialias`.
int samplesperside(settings const& s, unsigned short effectantialias);
// Whether the samples of a pixel decide only its coverage, its colour being found once at its
// centre (normal quality), rather than each sample being coloured on its own (best quality).
bool coverageonly(settings const& s);
// The thread count for the engine's pool.
unsigned threadcount(settings const& s);

} // namespace softengine
