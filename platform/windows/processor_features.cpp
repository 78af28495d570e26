#include "platform/processor_features.h"

namespace relax19::platform {

// No Windows runs on s390x.
bool hasVectorFacility() { return false; }

}  // namespace relax19::platform
