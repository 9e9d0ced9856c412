// The entry of CARDGAME, the card battle.
#pragma once

struct task_object;

task_object* cardgame_entry();
