// The lines told about a refused or failed model. (A stand-in until the module is written: the
// names are right, the reasons are not yet told.)
#include "launch/launch_messages.h"

namespace launch {

const char* const kStandardInputName = "стандартный ввод";

std::string notObjLine(const std::string& name, const std::string& kind) {
    return "obj_viewer_shader: '" + name + "': это не OBJ, а " + kind;
}

std::string readFailureLine(const std::string& name, const ReadFailure&) {
    return "obj_viewer_shader: '" + name + "': не удаётся прочитать";
}

std::string overLimitLine(const std::string& name, uint64_t bytes, uint64_t limit) {
    return "obj_viewer_shader: '" + name + "': " + std::to_string(bytes) + " > " +
           std::to_string(limit);
}

}  // namespace launch
