#pragma once
// The engine as game code sees it: scene objects, components, transforms, templates, time, routines,
// random numbers, the log and the main loop.
#include "platform/engine/camera.h"
#include "platform/engine/component.h"
#include "platform/engine/engine_loop.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene.h"
#include "platform/engine/singleton.h"
#include "platform/engine/templates.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
