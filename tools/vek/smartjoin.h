// A join that copies the clips' compressed pictures outside the transition: A's up to the
// overlap, B's from its first IDR picture after it. Only the span between is
// rendered and encoded again (into a file of its own beside the output), then the three runs of
// packets are spliced into the output. The sound is copied likewise outside the crossfade when
// the clips' sound allows, and is otherwise encoded whole into the span's file.
#pragma once

#include <cstdint>
#include <string>

#include "tools/vek/renderjob.h"
#include "tools/vek/smartjoinplan.h"
#include "tools/vek/soundjoin.h"

namespace vektool {

class smartjoin {
  public:
    smartjoin() = default;
    ~smartjoin();
    smartjoin(smartjoin const&) = delete;
    smartjoin& operator=(smartjoin const&) = delete;

    // Whether the job's clips (A's `aframes` frames at fps, the last `overlap` under B's
    // first) can be joined so; when not, and the job did not ask for the whole re-encode, a
    // note on standard error says why.
    bool plan(renderjob const& job, vekvideo::rational fps, std::int64_t aframes,
              std::int64_t overlap);

    // Whether the sound, B's first sample at the join's sample `overlapstart` and A sounding
    // until `overlapend`, is copied as well; when not, a note on standard error says why and
    // the span's file is to carry the whole join's sound.
    bool plansound(std::int64_t overlapstart, std::int64_t overlapend);
    bool copiessound() const { return soundcopied; }
    soundjoin const& sound() const { return soundplan; }

    // The join's frames [firstframe, endframe) are the ones to encode.
    std::int64_t firstframe() const { return planned.acut; }
    std::int64_t endframe() const { return aframes - overlap + planned.bcut; }
    // Where the encoded span is to be written, and how.
    std::string const& spanpath() const { return span; }
    streammatch const& match() const { return planned.match; }

    // Splices A's packets, the span's and B's into the job's output, with the sound.
    bool splice(std::string& problem);

  private:
    renderjob job;
    smartjoinplan planned;
    vekvideo::rational fps;
    std::int64_t aframes = 0;
    std::int64_t overlap = 0;
    std::string span;
    soundjoin soundplan;
    bool soundcopied = false;
};

} // namespace vektool
