#pragma once
// The look of a scene's air: a sky dome behind everything (a gradient from the horizon up to the
// zenith, a darker band below the horizon, and a sun where the main light comes from), distance
// fog that fades far surfaces into the sky's horizon colour, and a tone curve that rolls bright
// colours off instead of clipping them, so lit colours don't look raw.
//
//   { "type": "Sky", "zenith": [0.22, 0.42, 0.75], "horizon": [0.70, 0.79, 0.88], "fogDensity": 0.0025 }
//
// The first active Sky of the scene is used; without one a scene draws over a plain colour, with
// no fog and no tone curve.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace bh {

class Sky final : public Component {
    BH_COMPONENT(Sky, Component)
public:
    Color zenith{0.22f, 0.42f, 0.75f};
    Color horizon{0.70f, 0.79f, 0.88f};
    Color ground{0.42f, 0.40f, 0.36f};  // the sky's colour below the horizon
    Color sunColor{1.0f, 0.93f, 0.78f};
    float sunSize = 2.5f;        // degrees across the sun's disc (0: no disc)
    float fogDensity = 0.0025f;  // per metre beyond fogStart (0: no fog)
    float fogStart = 20;         // metres from the camera where the fog begins
    float exposure = 1.0f;       // scales colours before the tone curve

    void OnCreate() override;
    void OnDestroyed() override;
};

}  // namespace bh
