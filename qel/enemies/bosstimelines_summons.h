// qel.enemies timelines of the bosses that summon and throw: belvasho's
// coins, gembrol's pillars, mist and black hole, giga_dammerl's breath,
// bullets and butterflies, hendrel's summoned figure and its four slams,
// nalve's effects and ground slam. Each adds its rows to a timeline once
// per enemy; the rows' pools belong to the enemy they are bound to.
// giga_dammerl's breath follows its head along a path built once per
// timeline; rows whose point the path cannot give are left out, never
// read past the path's end.
#pragma once

#include <memory>

#include "qel/enemies/timelines.h"

namespace wux::video {
class Armature;
class TrajectoryVertices;
}  // namespace wux::video

namespace qel {

void belvashoTimeline(Timeline& t);
void gembrolTimeline(Timeline& t);
void hendrelTimeline(Timeline& t);
void nalveTimeline(Timeline& t);
// giga_dammerl with the head path of its own armature (throws
// std::invalid_argument without an armature).
void gigaDammerlTimeline(Timeline& t, const std::shared_ptr<wux::video::Armature>& armature);
// The same with a given head path; the breath rows read it at each frame.
void gigaDammerlTimeline(Timeline& t, const std::shared_ptr<wux::video::Armature>& armature,
                         const wux::video::TrajectoryVertices& head);

}  // namespace qel
