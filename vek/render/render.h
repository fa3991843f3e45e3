// The context in which an effect is played: what every element reads during the frame cycle.
#pragma once

#include "vek/api.h"

namespace vek {

class VEK_API render {
  public:
    render();
    render(render const&) = delete;
    render& operator=(render const&) = delete;
    ~render();

    // Evaluation position of the current frame within the effect, 0.0 to 1.0.
    float getpercent() const;
    void setpercent(float percent);
    // Frame aspect (width to height) from which cameras compute their frustum; 0.0 at first.
    float getaspect() const;
    void setaspect(float aspect);

  private:
    struct record;
    record* m;
};

} // namespace vek
