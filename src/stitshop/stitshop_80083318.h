// The entry of STITSHOP, the item shop.
#pragma once

struct task_object;

task_object* stitshop_entry();
