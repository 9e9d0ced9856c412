// The entry of STCRDABM, the card album.
#pragma once

struct task_object;

task_object* stcrdabm_entry();
