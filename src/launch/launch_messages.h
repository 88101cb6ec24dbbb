// The lines the launcher and its library print about a model that is refused or fails on the
// way in, each whole, with the command's name in front and without the line end. Needs no GL.
#pragma once

#include <cstdint>
#include <string>

#include "launch/model_reader.h"

namespace launch {

// The name that stands for standard input in messages.
extern const char* const kStandardInputName;  // "стандартный ввод"

// "obj_viewer_shader: '<name>': это не OBJ, а <kind>", `kind` as ModelKind::foreign names it.
std::string notObjLine(const std::string& name, const std::string& kind);

// The failure of a ModelReader on the model `name`: a source that cannot be read (with the
// system's reason), a damaged or cut compressed layer (naming it), too many layers, or memory
// that ran out while unpacking.
std::string readFailureLine(const std::string& name, const ReadFailure& failure);

// A model whose text passes what this machine can load: how many bytes of it were read (or the
// file's size) and the limit.
std::string overLimitLine(const std::string& name, uint64_t bytes, uint64_t limit);

}  // namespace launch
