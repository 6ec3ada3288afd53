// Small fixed-size float vectors: every position, direction, velocity and
// contact point of the engine and the game.
// Vector2 and Vector3 are plain values of 32-bit floats laid out x, y (, z),
// so a Vector3 can be handed to C code as a pointer to three floats.
// A new vector holds NaN components until it is set; nothing here keeps an
// invariant (unit length, finiteness), and nothing allocates except replace().
// Operations that return a value leave the vector unchanged; all others change
// the vector they are called on. World frame: right-handed, Z up, forward +y.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace wux::math {

template <int N>
struct VectorComponents;

template <>
struct VectorComponents<2> {
  float x, y;
};

template <>
struct VectorComponents<3> {
  float x, y, z;
};

template <int N>
struct Vector : VectorComponents<N> {
  static_assert(N == 2 || N == 3, "Vector has 2 or 3 components");
  static constexpr int SIZE = N;
  static constexpr float NOT_SET = std::numeric_limits<float>::quiet_NaN();

  constexpr Vector() requires(N == 2) : VectorComponents<N>{NOT_SET, NOT_SET} {}
  constexpr Vector() requires(N == 3) : VectorComponents<N>{NOT_SET, NOT_SET, NOT_SET} {}
  constexpr Vector(float x, float y) requires(N == 2) : VectorComponents<N>{x, y} {}
  constexpr Vector(float x, float y, float z) requires(N == 3) : VectorComponents<N>{x, y, z} {}

  constexpr float& operator[](int i) {
    if constexpr (N == 3)
      return i == 0 ? this->x : i == 1 ? this->y : this->z;
    else
      return i == 0 ? this->x : this->y;
  }
  constexpr float operator[](int i) const { return const_cast<Vector&>(*this)[i]; }

  float* data() { return &this->x; }
  const float* data() const { return &this->x; }

  // A zero or NaN squared length gives (1, 0[, 0]) rather than NaNs, so a
  // direction built from a degenerate difference stays usable.
  void normalize() {
    float q = square();
    if (q == 0.0f || std::isnan(q)) {
      setUnitX();
      return;
    }
    *this *= 1.0f / std::sqrt(q);
  }

  float length() const { return std::sqrt(square()); }

  constexpr float square() const { return dot(*this); }

  // A NaN component compares unequal to 0, so it is never zero.
  constexpr bool isZero() const {
    for (int i = 0; i < N; ++i)
      if (!((*this)[i] == 0.0f)) return false;
    return true;
  }

  // Negates every component (0 becomes -0).
  constexpr void invert() {
    for (int i = 0; i < N; ++i) (*this)[i] = -(*this)[i];
  }

  constexpr void clear() {
    for (int i = 0; i < N; ++i) (*this)[i] = 0.0f;
  }

  constexpr float dot(const Vector& v) const {
    float r = this->x * v.x + this->y * v.y;
    if constexpr (N == 3) r += this->z * v.z;
    return r;
  }

  // this = a x b; the old value is not used, so a or b may be this.
  constexpr void cross(const Vector& a, const Vector& b) requires(N == 3) {
    float cx = a.y * b.z - a.z * b.y;
    float cy = a.z * b.x - a.x * b.z;
    float cz = a.x * b.y - a.y * b.x;
    this->x = cx;
    this->y = cy;
    this->z = cz;
  }

  // this = (a + b) * 0.5
  constexpr void mix(const Vector& a, const Vector& b) {
    for (int i = 0; i < N; ++i) (*this)[i] = (a[i] + b[i]) * 0.5f;
  }

  // Steps toward target by at most step; true (and exactly on target) when
  // it arrived.
  bool moveTo(const Vector& target, float step);

  // Shortens the vector by step; it becomes zero when not longer than step.
  void toZero(float step);

  // this = this * (1 - t) + target * t, per component.
  constexpr void lerp(const Vector& target, float t) {
    float u = 1.0f - t;
    for (int i = 0; i < N; ++i) (*this)[i] = (*this)[i] * u + target[i] * t;
  }

  // Turns this unit vector toward the unit vector target by at most the
  // angle whose cosine is cosStep. side is a unit vector at right angles to
  // target, used when this and target are nearly opposite.
  void slerp(const Vector& target, const Vector& side, float cosStep);

  // this -= 2 * dot(this, n) * n, for a unit normal n.
  constexpr void reflect(const Vector& n) {
    float k = 2.0f * dot(n);
    for (int i = 0; i < N; ++i) (*this)[i] -= k * n[i];
  }

  constexpr Vector& operator+=(const Vector& v) {
    for (int i = 0; i < N; ++i) (*this)[i] += v[i];
    return *this;
  }
  constexpr Vector& operator-=(const Vector& v) {
    for (int i = 0; i < N; ++i) (*this)[i] -= v[i];
    return *this;
  }
  constexpr Vector& operator*=(float s) {
    for (int i = 0; i < N; ++i) (*this)[i] *= s;
    return *this;
  }
  // The reciprocal is formed once and multiplied in.
  constexpr Vector& operator/=(float s) { return *this *= 1.0f / s; }

  constexpr Vector operator+(const Vector& v) const { return Vector(*this) += v; }
  constexpr Vector operator-(const Vector& v) const { return Vector(*this) -= v; }
  constexpr Vector operator*(float s) const { return Vector(*this) *= s; }
  constexpr Vector operator/(float s) const { return Vector(*this) /= s; }
  constexpr Vector operator-() const {
    Vector r = *this;
    r.invert();
    return r;
  }

  // Exact comparison, component by component (NaN never equals).
  constexpr bool operator==(const Vector& v) const {
    for (int i = 0; i < N; ++i)
      if (!((*this)[i] == v[i])) return false;
    return true;
  }

 private:
  constexpr void setUnitX() {
    clear();
    this->x = 1.0f;
  }
};

template <int N>
constexpr Vector<N> operator*(float s, const Vector<N>& v) {
  return v * s;
}

using Vector2 = Vector<2>;
using Vector3 = Vector<3>;

static_assert(sizeof(Vector2) == 2 * sizeof(float));
static_assert(sizeof(Vector3) == 3 * sizeof(float));

// moveTo, toZero and slerp are compiled once, for both sizes, in vector.cpp.

// v turned counter-clockwise (seen from +z) by angle radians.
Vector2 rotate(const Vector2& v, double angle);

// Every occurrence of from in text, left to right without overlap, replaced by
// to. Without an occurrence (or with an empty from) text comes back as it was
// passed, its storage untouched.
std::string replace(std::string text, std::string_view from, std::string_view to);

}  // namespace wux::math
