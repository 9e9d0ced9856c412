// The field's tile tables as the tests and the fixture providers set them.
#pragma once

// Every facing reads record 0 unmirrored, and every quadrant's grid starts one block up and left
// of the camera's: the wanted list takes the 6 x 5 blocks around the camera, row by row.
void field_tile_tables_plain();
