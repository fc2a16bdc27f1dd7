#pragma once

// The canvas draws on the surface engine's bitmaps and hands them to its textures; both
// classes belong to the compositing library. The canvas reads a bitmap's width, height,
// bits per pixel and pixel address only.
#include "SurfaceEngine.h"
