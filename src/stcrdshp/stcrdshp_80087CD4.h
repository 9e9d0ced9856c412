// The entry of STCRDSHP, the card shop.
#pragma once

struct task_object;

task_object* stcrdshp_entry();
