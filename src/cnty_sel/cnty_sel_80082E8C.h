// The entry of CNTY_SEL, the country (language) select.
#pragma once

struct task_object;

task_object* cnty_sel_entry();
