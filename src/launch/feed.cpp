// The feeding of a model to the program through a pipe. (To be written.)
#include "launch/feed.h"

namespace launch {

void startFeed(const Feed&) {}

}  // namespace launch
