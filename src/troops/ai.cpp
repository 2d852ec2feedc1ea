#include "troops/ai.h"

namespace bh {

BH_REGISTER(AI)
void AI::Reflect(TypeBuilder<AI>& t) { t.Field("attackTarget", &AI::attackTarget); }

}  // namespace bh
