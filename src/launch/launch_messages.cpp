// The lines told about a model that is refused or fails on its way into the program.
#include "launch/launch_messages.h"

#include <cstring>

namespace launch {

namespace {

constexpr const char* kCommand = "obj_viewer_shader: ";
constexpr size_t kReasonBytes = 256;

std::string aboutModel(const std::string& name, const std::string& what) {
    return kCommand + ("'" + name + "': ") + what;
}

// The system's words for `error`, as strerror gives them, without its shared buffer: the
// library's thread may tell a failure while the program runs.
std::string systemReason(int error) {
    char buffer[kReasonBytes];
    return strerror_r(error, buffer, sizeof buffer);
}

}  // namespace

const char* const kStandardInputName = "стандартный ввод";

std::string notObjLine(const std::string& name, const std::string& kind) {
    return aboutModel(name, "это не OBJ, а " + kind);
}

std::string readFailureLine(const std::string& name, const ReadFailure& failure) {
    switch (failure.fault) {
        case ReadFault::readError:
            return aboutModel(name, "не удаётся прочитать: " + systemReason(failure.error));
        case ReadFault::damaged:
            return aboutModel(name, std::string("сжатые данные ") + packingName(failure.layer) +
                                        " повреждены или обрезаны");
        case ReadFault::tooManyLayers:
            return aboutModel(name, "сжат больше " + std::to_string(kMaxPackingLayers) +
                                        " раз подряд, не распакован");
        case ReadFault::outOfMemory:
            return aboutModel(name, "недостаточно памяти для распаковки");
        case ReadFault::none: break;
    }
    return aboutModel(name, "");
}

std::string overLimitLine(const std::string& name, uint64_t bytes, uint64_t limit) {
    return aboutModel(name, "текст модели больше, чем можно загрузить: " +
                                std::to_string(bytes) + " байт, предел " +
                                std::to_string(limit) + " байт");
}

}  // namespace launch
