// Stands in for SDL3: the SDL3 names Pelmora uses, over SDL2.
#pragma once

#include <SDL.h>
