// The lines told about a refused or failed model. (A stand-in, in the words the tests expect,
// until the module itself is written.)
#include "launch/launch_messages.h"

#include <cstring>

namespace launch {

const char* const kStandardInputName = "стандартный ввод";

namespace {

std::string about(const std::string& name) { return "obj_viewer_shader: '" + name + "': "; }

}  // namespace

std::string notObjLine(const std::string& name, const std::string& kind) {
    return about(name) + "это не OBJ, а " + kind;
}

std::string readFailureLine(const std::string& name, const ReadFailure& failure) {
    switch (failure.fault) {
        case ReadFault::damaged:
            return about(name) + "сжатые данные " + packingName(failure.layer) + " повреждены или обрезаны";
        case ReadFault::tooManyLayers:
            return about(name) + "сжат больше " + std::to_string(kMaxPackingLayers) +
                   " раз подряд, не распакован";
        case ReadFault::outOfMemory: return about(name) + "недостаточно памяти для распаковки";
        case ReadFault::readError:
        case ReadFault::none: break;
    }
    return about(name) + "не удаётся прочитать: " + std::strerror(failure.error);
}

std::string overLimitLine(const std::string& name, uint64_t bytes, uint64_t limit) {
    return about(name) + "текст модели больше, чем можно загрузить: " + std::to_string(bytes) +
           " байт, предел " + std::to_string(limit) + " байт";
}

}  // namespace launch
