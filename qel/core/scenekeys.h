// qel.scenekeys: the names of every per-scene singleton of the game, kept in
// one list so two modules never take one name for two types. Each module
// reaches its singleton through wux::system::SceneUnique<T, KEY>; this file
// owns only the names, never the records, and "hasGround" is a marker entry
// (a terrain's ground plane is made once per scene), not a record.
#pragma once

#include "wux/system/scene.h"

namespace qel::scenekey {

using wux::system::UniqueName;

inline constexpr UniqueName WORLD = "world";          // the physics world
inline constexpr UniqueName ANIMATORS = "animators";  // every animator of the scene
inline constexpr UniqueName FIGHTERS = "fighters";
inline constexpr UniqueName RESULT = "result";
inline constexpr UniqueName LOCATION = "location";  // the result that named the scene's location
inline constexpr UniqueName SUBQUEST = "subquest";  // the camp's side-quest offer
inline constexpr UniqueName GUI_LISTENER = "guilistener";
inline constexpr UniqueName DAMAGE_VIEWER = "damageviewer";
inline constexpr UniqueName DIGIT = "digit";
inline constexpr UniqueName POOLS = "pools";  // the pools the scene's owners share
inline constexpr UniqueName POOL_FILLS = "poolfills";  // the pools waiting to be filled
inline constexpr UniqueName SMOKE_MAKERS = "smokemakers";  // the smoke makers the pools name
inline constexpr UniqueName BILLBOARD_MAKERS = "billboardmakers";  // and the billboard makers
inline constexpr UniqueName DROP_ITEMS = "dropitems";
inline constexpr UniqueName WINDOWS = "windows";  // the windows a menu builds again
inline constexpr UniqueName MESSAGE_ANIMATOR = "message-animator";
inline constexpr UniqueName SAVE_DATAS = "savedatas";
inline constexpr UniqueName QUIT_TIMER = "quittimer";
inline constexpr UniqueName HAS_GROUND = "hasGround";

}  // namespace qel::scenekey
