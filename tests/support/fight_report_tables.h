// Synthetic tables of the battle report, holding the telling rows the game's are known by:
// rewards 1 = (12, 120, 240), 2 = (14, 140, 280), 10 = (35, 718, 1490), 324 = (68, 4, 0) and
// 334 = (47, 235, 470), the others zero; creature 0's first skill rule learns the species at
// position 9 once the level is at least 5, creature 7's learns it once the species at position
// 14 is learned at skill level 20; no other rules.
#pragma once

void fight_report_tables_fill();
