/*
 * Decals pass the depth test at equal depth without writing it; endDecals reapplies currentState.
 */
#include "wux/video/decal.h"

#include <GL/gl.h>

#include "wux/video/context.h"

namespace wux::video {

void beginDecals(GraphicContext&) {
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_LEQUAL);
}

void endDecals(GraphicContext& context) { context.state(context.currentState); }

}  // namespace wux::video
