// The fitting of a model as the program uploads it. (To be written.)
#include "launch/upload_fit.h"

namespace launch {

void fitUploads(fit::UpAxis) {}

}  // namespace launch
