// The translated game's data symbols of config/symbol_addrs.txt, for the generated table.
#pragma once
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/memcard.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/main/stage.h"
