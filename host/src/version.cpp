/*
 * Returns VEXA_VERSION as it stood when this code was compiled.
 */
#include "vexa/version.h"

std::int32_t VX_Version() noexcept { return VEXA_VERSION; }
