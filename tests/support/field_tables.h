// The field's data tables as the tests and the fixture providers set them.
#pragma once
#include <cstdint>

// Every facing reads record 0 unmirrored, and every quadrant's grid starts one block up and left
// of the camera's: the wanted list takes the 6 x 5 blocks around the camera, row by row.
void field_tile_tables_plain();

// Effect kind 0's lists: the gate effect's channel 0 shows sprite 3 for 5 ticks, then sprite 4
// for 5, and ends; its channels 1 to 3 are empty. The arrival effect's channel 0 shows nothing
// for 10 ticks, then sprite 6 for 10, again and again (the restart goes back to record 0); its
// channels 1 and 2 are empty. Kind 1's lists stay as they were.
// The gauge game's drawn rows 0 to 7 all read: cells 0 to 15 (gauge values below 0x1000) win a
// battle (1), cells 16 to 31 lose one (2), cells 32 to 51 give nothing (0); row 8 stays as it was.
void field_effect_tables_plant();

// The title card's ten bars: bar n is a row 24 pixels high at y 24n, colour r = 0x10 (n + 1),
// that grows from the left edge to the whole width at 160 pixels a frame (two frames). The
// caption table has map 0x2FF (name entry 2, subtitle 0) and then the given map (name entry 1,
// subtitle entry 3).
void field_title_tables_plant(int16_t caption_map);
