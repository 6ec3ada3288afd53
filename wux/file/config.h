// The configuration file as seen from the file layer: ConfigFile is defined
// with its interface Config in wux/system/config.h; this header only makes it
// reachable under wux::file for code that thinks of it as a file.
#pragma once

#include "wux/system/config.h"

namespace wux::file {
using wux::system::ConfigFile;
}  // namespace wux::file
