#pragma once

// The device root lives in the platform's core library, so that the platform layers
// (compositor, media engine) share it without depending on the framework.
#include "core/DeviceRoot.h"
