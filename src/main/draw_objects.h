// Drawing objects: the module-wide current sprite, TIM, card picture and text records. A
// stand-in until the drawing objects are built: no record is current.
#pragma once

struct sprite_object;
struct tim_object;
struct card_object;
struct font_object;

extern sprite_object* sprite_current;
extern tim_object* tim_module;
extern card_object* card_module;
extern font_object* font_module;
