/*
 * Defines the beam switch, which is off until something sets it.
 */
#include "DevidiDuzeRez/BeamResources.h"

namespace BeamResources {

bool disabled = false;

} // namespace BeamResources
