// Synthetic character grids for the on-screen keyboard, shaped as the keyboard expects: on
// every page, columns 0 to 9 are character keys, columns 10 to 14 of rows 0 to 2 too, row 3 of
// those columns is empty, row 4 holds delete (columns 10 to 14), row 5 space (10 to 14), row 6
// cursor left (10), cursor right (11 and 12) and end (13 and 14). Row 0's keys 0 to 4 on page p
// have the tiny font's codes 4 + (column + p) mod 5; the other keys codes of 20 and above.
// Empty cells: page 0 row 0 columns 6 and 8, row 2 columns 6, 8 and 14; page 2 row 5 columns
// 1 to 4 and row 6 columns 0 to 9.
#pragma once

struct keyboard_grids;

void keyboard_grids_fill(keyboard_grids* grids);
