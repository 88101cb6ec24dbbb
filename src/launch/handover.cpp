// What the launcher hands the library it preloads. (To be written.)
#include "launch/handover.h"

namespace launch {

std::string formatFeed(const Feed&) { return {}; }
std::optional<Feed> parseFeed(const std::string&) { return std::nullopt; }

}  // namespace launch
