#pragma once
// Where the shots of guns without an audio source of their own sound: a component on an object
// with an audio source above such a gun (a troop's animated model). A gun plays its shot through
// the one on the object of the nearest audio source above it.
namespace bh {

class ShotSound {
public:
    virtual void PlayShot() = 0;

protected:
    ~ShotSound() = default;
};

}  // namespace bh
