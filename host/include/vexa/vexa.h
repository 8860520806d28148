/// @file
/// The whole interface of the Vexa host library: every other header of
/// `vexa/`, for host programs and renderer modules alike.
#pragma once

#include "vexa/actions.h"
#include "vexa/color.h"
#include "vexa/contour.h"
#include "vexa/frame_buffer_mask.h"
#include "vexa/geometry.h"
#include "vexa/image.h"
#include "vexa/loader.h"
#include "vexa/object.h"
#include "vexa/option.h"
#include "vexa/output_device.h"
#include "vexa/renderer.h"
#include "vexa/rendition.h"
#include "vexa/standard.h"
#include "vexa/string.h"
#include "vexa/version.h"
