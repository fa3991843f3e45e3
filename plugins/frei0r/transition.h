// One frei0r instance of a vek transition: the effect, loaded once, rendered by the soft engine
// from the instance's two input frames into its output frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vek/util/text.h"

namespace vekfrei0r {

// The largest frame side an instance renders.
inline constexpr std::uint32_t maxside = 16384;

// Instances share no mutable state: each has its own host, render, effect and engine, so that
// several may render on several threads at once.
class transition {
  public:
    // An instance for frames of width x height showing the effect file `effect` (standard
    // form). Null, with problem saying what is wrong, for a side of 0 or above maxside, an
    // effect file that cannot be read, or an engine that cannot be had.
    static std::unique_ptr<transition> make(vekutil::text const& effect, std::uint32_t width,
                                            std::uint32_t height, std::string& problem);
    ~transition();
    transition(transition const&) = delete;
    transition& operator=(transition const&) = delete;

    // The values of the parameters (parameters.h); an unknown index is ignored (0 is read).
    void setparameter(int index, double value);
    double getparameter(int index) const;

    // Renders the frame at the current progress from `one` (clip A) and `two` (clip B) into
    // `out`, all width x height pixels of four bytes, blue first, top row first. Null inputs
    // give a black frame; a null output is ignored. A change of settings that the store
    // refuses keeps the settings before it; problem then says why (empty otherwise).
    void update(std::uint32_t const* one, std::uint32_t const* two, std::uint32_t* out,
                std::string& problem);

  private:
    struct record;
    explicit transition(std::unique_ptr<record> r);
    std::unique_ptr<record> m;
};

} // namespace vekfrei0r
