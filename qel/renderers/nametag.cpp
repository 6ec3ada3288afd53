/*
 * Builds name tags and a culling wrapper for renderer factories. opCall gives each tag black text
 * of the name, made by the scene's game loop. material() returns the text's material, or a
 * fallback set to the screen queue when there is none. draw projects a point one unit above the
 * parent onto the screen, draws the text there and stores screen y × 1024 as the tag's own z. cull
 * curries a radius and an inner factory; for each animator the inner renderer is built once and
 * called only while the camera sees the animator.
 */
#include "qel/renderers/nametag.h"

#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/camera.h"

namespace qel {

std::shared_ptr<RemotePlayerName> RemotePlayerName::opCall(std::string_view name,
                                                           wux::system::Scene* scene) {
  auto tag = std::make_shared<RemotePlayerName>();
  tag->text = scene->gameLoop->createText(name, wux::video::BLACK);
  tag->emptyMaterial.queue = wux::video::QUEUE_SCREEN;
  return tag;
}

wux::video::Material* RemotePlayerName::material() {
  // A tag whose text has no material still reports a material, so it can be queued; the fallback
  // was put in the screen queue by opCall.
  return text && text->material ? text->material.get() : &emptyMaterial;
}

void RemotePlayerName::draw(Animator* a) {
  if (!a->parent) return;
  const Vector3 p = a->parent->position + Vector3(0.0f, 0.0f, 1.0f);
  const wux::math::Vector2 screen = a->scene->camera()->toScreenPosition(p);
  text->draw(screen.x, screen.y);
  // x and y are zeroed and only z carries the screen height, e.g. screen y 0.5 gives z 512.
  a->position = Vector3(0.0f, 0.0f, screen.y * 1024.0f);
}

namespace {

std::shared_ptr<RemotePlayerName> createTag(const std::string& name, Animator* a) {
  return RemotePlayerName::opCall(name, a->scene);
}

int32_t cullOrRun(float r, const Renderer& inner, int32_t state, Animator* a,
                  Animator::Context* context) {
  // Outside the frame the inner renderer is not called at all and the incoming state is handed
  // back unchanged.
  if (!a->scene->camera()->isInFrame(a->position, r)) return state;
  return inner(state, a, context);
}

Renderer createCulled(float r, const RendererFactory& inner, Animator* a) {
  // inner(a) runs once, when this animator's renderer is built, not on every frame.
  return wux::base::curry(&cullOrRun, r, inner(a));
}

}  // namespace

RendererFactory remotePlayerName(std::string name) {
  return meshComponent(std::vector{animation("stand", 60.0)}, &createTag, std::move(name));
}

RendererFactory cull(float r, RendererFactory inner) {
  return wux::base::curry(&createCulled, r, std::move(inner));
}

}  // namespace qel
