// Telling what a model file is from its first bytes. (To be written.)
#include "launch/model_kind.h"

namespace launch {

ModelKind kindOf(std::string_view, long long) { return {}; }

const char* packingName(Packing packing) {
    switch (packing) {
        case Packing::gzip: return "gzip";
        case Packing::xz: return "xz";
        case Packing::zstd: return "zstd";
        case Packing::none: break;
    }
    return "";
}

}  // namespace launch
