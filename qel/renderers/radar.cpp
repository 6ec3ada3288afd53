/*
 * Draws a minimap made of one marker quad per target over a background picture; both meshes are
 * built in the constructor. Each draw, prepare refills targets, first from the collector and then
 * from the drop list. It then takes the view centre and two camera axes and calls layout, which
 * turns every target into a mark in screen units. layout sizes the range from players and enemies
 * only, so drops can fall outside it and are pinned to the square's edge. targets and marks are
 * members cleared and refilled every draw, so their storage is reused.
 */
#include "qel/renderers/radar.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "qel/core/input.h"
#include "qel/renderers/droplist.h"
#include "qel/renderers/meshcomponent.h"
#include "qel/renderers/simpleanimation.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/basicmesh.h"
#include "wux/video/camera.h"
#include "wux/video/genericdisplaylist.h"
#include "wux/video/meshfile.h"

namespace qel {

Radar::Radar(RadarCollector c, DropItemList* drops, wux::video::GraphicContext& context)
    : collector(std::move(c)), dropItems(drops) {
  const float s = MARKER_SIZE;
  std::vector<wux::video::Vertex<0>> v(4);
  v[0].position = Vector3(-s, -s, 0.0f);
  v[1].position = Vector3(s, -s, 0.0f);
  v[2].position = Vector3(-s, s, 0.0f);
  v[3].position = Vector3(s, s, 0.0f);
  markerMaterial.queue = wux::video::QUEUE_SCREEN;
  // The mesh's material callable returns the address of this Radar's own markerMaterial, so the
  // Radar must not be copied or moved while the marker is in use; recolouring that member
  // recolours the next marker draw.
  marker = std::make_shared<wux::video::BasicMesh>(
      wux::video::createStaticDisplayList<0>(v, context), [m = &markerMaterial]() { return m; });
  // The picture is the file's one part (the first of its table).
  auto cached = wux::video::MeshFile::opCall(PATH, context);
  // A file with no parts throws std::runtime_error naming the path instead of leaving background
  // empty.
  if (cached.empty()) throw std::runtime_error(std::string(PATH) + ": missing part");
  std::shared_ptr<wux::video::MeshSource> picture = cached.begin()->second;
  picture->material()->queue = wux::video::QUEUE_SCREEN;
  background = std::make_shared<wux::video::BasicMesh>(picture);
}

void Radar::layout(const RadarTargets& t, const Vector3& centre, const Vector3& right,
                   const Vector3& up, float aspect, std::vector<RadarMark>& marks) {
  marks.clear();
  // As much room as the targets' lists have: the marks grow when they do.
  marks.reserve(t.players.capacity() + t.enemies.capacity() + t.drops.capacity());
  // Offset of p from centre projected on axis, in double: centre (0,0,0), axis (1,0,0), p (5,3,0)
  // gives 5.
  auto along = [&](const Vector3& p, const Vector3& axis) {
    return (double(p.x) - centre.x) * axis.x + (double(p.y) - centre.y) * axis.y +
           (double(p.z) - centre.z) * axis.z;
  };
  // The range starts at 20 and grows to the largest absolute offset along either axis among
  // players and enemies. For example, an enemy 50 along up gives r 50 and scale 0.12 / 50 =
  // 0.0024, so that enemy lands exactly on the square's edge.
  double r = MINIMUM_RANGE;
  auto widen = [&](const Vector3& p) {
    r = std::max({r, std::fabs(along(p, up)), std::fabs(along(p, right))});
  };
  for (const Vector3& p : t.players) widen(p);
  for (const auto& e : t.enemies) widen(e.position);
  const double scale = SIZE / r;
  // The square's centre sits SIZE + MARGIN in from the right edge at x = aspect: aspect 1.78 gives
  // x0 1.58 and y0 0.8, and marks span ±0.12 around it.
  const double x0 = double(aspect) - SIZE - MARGIN, y0 = CENTRE_Y;
  auto mark = [&](double dx, double dy, wux::video::Color c) {
    marks.push_back({Vector2(float(x0 + dx), float(y0 + dy)), c});
  };
  for (const Vector3& p : t.players) mark(along(p, right) * scale, along(p, up) * scale, PLAYER);
  for (const auto& e : t.enemies)
    mark(along(e.position, right) * scale, along(e.position, up) * scale, e.boss ? BOSS : ENEMY);
  for (const Vector3& p : t.drops) {
    double dx = along(p, right) * scale, dy = along(p, up) * scale;
    const double m = std::max(std::fabs(dx), std::fabs(dy));
    // Drops are rescaled along their own direction onto the square's border: dx 0.3 and dy 0.06
    // give m 0.3, so both are multiplied by 0.4, giving 0.12 and 0.024.
    if (m > SIZE) {
      dx *= SIZE / m;
      dy *= SIZE / m;
    }
    mark(dx, dy, DROP);
  }
}

const wux::video::Material* Radar::material() const { return background->material(); }

void Radar::prepare(wux::video::Camera& camera, float aspect) {
  targets.clear();
  // An empty collector leaves the players and enemies empty; drops are still added when there is a
  // drop list.
  if (collector) collector(targets);
  if (dropItems)
    for (Animator* d : dropItems->dropped) targets.drops.push_back(d->position);
  // The radar's centre is the world point under screen position (0, 0).
  const Vector3 centre = getWorldCursorPosition(camera, 0.0f, 0.0f);
  Vector3 right, up;
  // The world images of the screen's unit directions become the axes that layout projects onto.
  camera.toWorld(Vector2(1.0f, 0.0f), right);
  camera.toWorld(Vector2(0.0f, 1.0f), up);
  layout(targets, centre, right, up, aspect, marks);
}

void Radar::draw(Animator* a) {
  const float aspect = a->scene->gameLoop->screen().aspect();
  prepare(*a->scene->camera(), aspect);
  for (const RadarMark& m : marks) {
    // Every mark shares the one marker mesh and its material, so the colour has to be set just
    // before each draw call.
    markerMaterial.color = m.colour;
    marker->draw(Vector3(m.position.x, m.position.y, 0.0f));
  }
  // The background is drawn after all the markers, at (aspect, 1, 0).
  background->draw(Vector3(aspect, 1.0f, 0.0f));
}

Animator::UpdaterFactory radar(RadarCollector collector) {
  // Each animator gets its own Radar, built with the scene's drop list, the game loop's graphic
  // context and a copy of the collector.
  auto make = [](const RadarCollector& c, Animator* a) {
    return std::make_shared<Radar>(c, &dropItemList(*a->scene),
                                   a->scene->gameLoop->graphicContext());
  };
  return meshComponent(std::vector<SimpleAnimation>{animation("stand", 60.0)}, make,
                       std::move(collector));
}

}  // namespace qel
