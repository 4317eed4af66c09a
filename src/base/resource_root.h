// Where the engine reads its shaders and palettes from: the folder named by OMRA_SOURCE_PATH while
// developing, else the shaders/ and res/ folders installed beside the module by pip.
#pragma once

#include <optional>
#include <string>

// OMRA_SOURCE_PATH when it is set (read afresh at every call), else the folder of the module when
// it holds both shaders/ and res/, else nothing.
std::optional<std::string> resourceRoot();

// The folder of the binary this code is linked into, when it holds both shaders/ and res/.
std::optional<std::string> installedResourceRoot();
