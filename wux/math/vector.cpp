#include "wux/math/vector.h"

namespace wux::math {

template <int N>
bool Vector<N>::moveTo(const Vector& target, float step) {
  Vector d = target - *this;
  float l = d.length();
  // A NaN distance takes the stepping branch, so the NaN shows in the result.
  if (l > step || std::isnan(l)) {
    d *= step / l;
    *this += d;
    return false;
  }
  *this = target;
  return true;
}

template <int N>
void Vector<N>::toZero(float step) {
  float l = length();
  if (l > step || std::isnan(l)) {
    *this -= *this * (step / l);
    return;
  }
  clear();
}

template <int N>
void Vector<N>::slerp(const Vector& target, const Vector& side, float cosStep) {
  float d = dot(target);
  if (d >= cosStep) {
    *this = target;
    return;
  }
  if (d >= 0.95f) {
    // Nearly parallel: the straight blend is accurate enough.
    lerp(target, std::sqrt((1.0f - cosStep * cosStep) / (1.0f - d * d)));
  } else if (d <= -0.95f) {
    // Nearly opposite: the plane of turning is undefined, so turn through
    // side, which lies at right angles to target.
    if (cosStep > 0.0f) {
      slerp(side, side, cosStep);
    } else {
      *this = side;
      slerp(target, side, std::sqrt(1.0f - cosStep * cosStep));
    }
  } else {
    // Spherical interpolation with the division by sin(theta) left to the
    // normalisation below.
    float sinStep = std::sqrt(1.0f - cosStep * cosStep);
    float sinTheta = std::sqrt(1.0f - d * d);
    *this *= sinTheta * cosStep - d * sinStep;
    *this += target * sinStep;
  }
  normalize();
}

// Member by member: clang 14 instantiating the whole class would also try the
// constructors and cross() that are constrained to the other size.
template bool Vector<2>::moveTo(const Vector&, float);
template bool Vector<3>::moveTo(const Vector&, float);
template void Vector<2>::toZero(float);
template void Vector<3>::toZero(float);
template void Vector<2>::slerp(const Vector&, const Vector&, float);
template void Vector<3>::slerp(const Vector&, const Vector&, float);

Vector2 rotate(const Vector2& v, double angle) {
  double c = std::cos(angle);
  double s = std::sin(angle);
  return Vector2(static_cast<float>(v.x * c - v.y * s), static_cast<float>(v.x * s + v.y * c));
}

std::string replace(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  std::size_t at = text.find(from);
  if (at == std::string::npos) return text;
  std::string result;
  result.reserve(text.size());
  std::size_t done = 0;
  while (at != std::string::npos) {
    result.append(text, done, at - done);
    result.append(to);
    done = at + from.size();
    at = text.find(from, done);
  }
  result.append(text, done, std::string::npos);
  return result;
}

}  // namespace wux::math
