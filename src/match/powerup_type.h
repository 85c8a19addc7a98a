#pragma once
// The powerup types live with the cars that run them.
#include "vehicles/powerup.h"
