// wux.video decals: what lies on a surface drawn before it (a mark painted on
// the ground, a shadow). Between beginDecals and endDecals nothing writes
// depth and what lies at the depth already drawn passes the depth test, so
// decals show however coarse the depth buffer is (16 bits in the game's
// window: a height above the ground alone is lost a few units away) and hide
// nothing drawn after them. endDecals puts the pass's own state back. Main
// thread, inside a pass; allocates nothing.
#pragma once

namespace wux::video {

class GraphicContext;

void beginDecals(GraphicContext& context);
void endDecals(GraphicContext& context);

}  // namespace wux::video
