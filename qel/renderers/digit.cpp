/*
 * Loads the digit mesh file once per scene and draws unsigned numbers and fractions in the screen
 * queue. BCD splits a value into decimal digits, least significant first, and drawDigits walks
 * them from right to left, one size step per digit, writing the colour into each digit's material
 * before drawing it. The fraction draw lays out denominator, slash and numerator from the right
 * end so the whole row is centred. digitRenderer hands the damage numbers a curried draw bound to
 * the scene's Digit.
 */
#include "qel/renderers/digit.h"

#include <stdexcept>
#include <string>

#include "qel/core/scenekeys.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/basicmesh.h"
#include "wux/video/meshfile.h"

namespace qel {

namespace {

// An identity orientation shared by every digit draw, so none is built per frame.
const wux::math::Orientation NEUTRAL;

std::shared_ptr<wux::video::MeshSource> part(const wux::video::MeshFile::Parts& parts,
                                             const char* name) {
  auto it = parts.find(name);
  if (it == parts.end())
    throw std::runtime_error(std::string(Digit::PATH) + ": missing part " + name);
  return it->second;
}

}  // namespace

void Digit::BCD::set(uint32_t value) {
  // The do loop writes at least one digit, so zero becomes the single digit 0 with count 1.
  count = 0;
  do {
    // Needing a ninth digit fills all eight slots with 9 and keeps count at 8, e.g. 123456789
    // draws as 99999999.
    if (count == CAPACITY) {
      for (uint8_t& d : buffer) d = 9;
      return;
    }
    buffer[count++] = uint8_t(value % 10);
    value /= 10;
  } while (value != 0);
}

void Digit::initialize(wux::system::Scene& scene) {
  auto parts = wux::video::MeshFile::opCall(PATH, scene.gameLoop->graphicContext());
  static const char* const NAMES[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  for (int d = 0; d < 10; ++d) {
    auto source = part(parts, NAMES[d]);
    // Setting the queue on the part's material before wrapping it puts every draw of that digit in
    // the screen layer.
    source->material()->queue = wux::video::QUEUE_SCREEN;
    digits[d] = std::make_shared<wux::video::BasicMesh>(source);
  }
  slash = std::make_shared<wux::video::BasicMesh>(part(parts, "slash"));
}

const wux::video::Material* Digit::material() const { return digits[0]->material(); }

float Digit::drawDigits(const BCD& bcd, float x, float y, float size, wux::video::Color colour) {
  const wux::math::Vector3 scale(size, size, 1.0f);
  for (uint8_t d : bcd.used()) {
    wux::video::Mesh& mesh = *digits[d];
    // The colour is written on every draw because the material is shared by all draws of that
    // digit.
    mesh.material()->color = colour;
    mesh.draw(wux::math::Vector3(x, y, 0.0f), &NEUTRAL, scale);
    // The returned x is one size left of the last digit drawn.
    x -= size;
  }
  return x;
}

void Digit::draw(uint32_t value, Vector2 position, float size, wux::video::Color colour) {
  BCD bcd;
  bcd.set(value);
  // Puts the rightmost digit half a row right of centre, e.g. three digits at size 10 start 10
  // right of position.x and end 10 left of it.
  const float x = float(double(position.x) + double(size) * 0.5 * double(bcd.count - 1));
  drawDigits(bcd, x, position.y, size, colour);
}

void Digit::draw(uint32_t a, uint32_t b, Vector2 position, float size, wux::video::Color colour) {
  BCD da, db;
  da.set(a);
  db.set(b);
  // The row has da.count + db.count + 1 characters, so its rightmost one sits (count - 1) / 2
  // sizes right of centre; e.g. 12/345 at size 10 starts 25 right of position.x.
  float x = float(double(position.x) + double(size) * 0.5 * double(da.count + db.count));
  x = drawDigits(db, x, position.y, size, colour);
  slash->material()->color = colour;
  slash->draw(wux::math::Vector3(x, position.y, 0.0f), &NEUTRAL,
              wux::math::Vector3(size, size, 1.0f));
  // drawDigits left x where the slash was drawn; the numerator starts one more size to the left.
  drawDigits(da, x - size, position.y, size, colour);
}

Digit& sceneDigit(wux::system::Scene& scene) {
  return *wux::system::SceneUnique<Digit, scenekey::DIGIT>::get(scene);
}

DigitRenderer digitRenderer(wux::system::Scene& scene) {
  Digit& digit = sceneDigit(scene);
  DigitRenderer r;
  r.material = digit.material();
  r.draw = wux::base::curry([](Digit* d, uint32_t value, Vector2 p, float size,
                               wux::video::Color c) { d->draw(value, p, size, c); },
                            &digit);
  return r;
}

}  // namespace qel
