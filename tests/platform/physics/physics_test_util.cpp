/*
 * Registers the tests' event probe under a name.
 */
#include "physics_test_util.h"

namespace bh::phys_test {

// Its hooks and contacts are not reflected; tests reach them directly.
BH_REGISTER_AS(Probe, "PhysTestProbe")
void Probe::Reflect(TypeBuilder<Probe>&) {}

}  // namespace bh::phys_test
