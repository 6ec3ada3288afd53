// A recording stand-in for the ovn audio layer: the call-level tests link it
// in place of the real library and read back which calls the front ends made,
// with their arguments. Files whose name contains "refused" are refused.
#pragma once

#include "ovn/ovn.h"

#include <string>
#include <vector>

namespace recording {

struct Call {
  std::string name;
  std::vector<float> floats;  // positions, orientations, volumes, distances
  std::string text;           // file names
  const OVN_Sound* sound = nullptr;
  const int32_t* state = nullptr;
  int32_t channel = -1;
};

extern std::vector<Call> calls;

std::vector<std::string> names();
// Forgets every call and gives back the record's memory.
void reset();

}  // namespace recording
