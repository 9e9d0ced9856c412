// Synthetic tables of the region map, holding the telling rows the game's are known by: areas
// 1 to 10 and 46 at their places (area 1 at (60, 53), area 46 at (225, 253)), the others on a
// grid below; each region-0 map's low byte n (0x00 to 0x6F) in area n mod 46 + 1 and each
// region-1 one (0x70 to 0xD6) in area (n - 0x70) mod 46 + 1 with bit 7, except low byte 0x05
// (no field map, 0xFF) and 0x6E (area bits 0x7F: past the table); 0xE0 in area 6 of region 1;
// the others no field map. Markers 1, 2 and 22 at (171, 65), (154, 123) and (198, 36), marker
// n else at (8 n, 300). The markers by region and story stage are the game's own.
#pragma once

void status_map_tables_fill();
