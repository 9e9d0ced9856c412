/* The spiral in which the battle transition takes the cells away, then the end. */
#include "field_title.h"

/* Holds 30 coordinate pairs, five columns of six, and a table whose entries run inward from cell
   (4, 0) to cell (2, 3). Each cell appears once, through a pointer to the one coordinate that
   changes. */
int32_t field_battle_cells[30][2];

/* Cell (4, 0) is element 24, because a column holds six cells. */
#define CELL(column, row, axis) &field_battle_cells[(column) * 6 + (row)][axis]
/* The first entry steps by -1 with 192, which is 3 * 64, column 3. */
const struct field_battle_move field_battle_moves[30] = {
    {CELL(4, 0, 0), -1, 192}, {CELL(3, 0, 0), -1, 128}, {CELL(2, 0, 0), -1, 64}, {CELL(1, 0, 0), -1, 0},
    {CELL(0, 0, 1), 1, 40},   {CELL(0, 1, 1), 1, 80},    {CELL(0, 2, 1), 1, 120}, {CELL(0, 3, 1), 1, 160},
    {CELL(0, 4, 1), 1, 200},  {CELL(0, 5, 0), 1, 64},    {CELL(1, 5, 0), 1, 128}, {CELL(2, 5, 0), 1, 192},
    {CELL(3, 5, 0), 1, 256},  {CELL(4, 5, 1), -1, 160},  {CELL(4, 4, 1), -1, 120}, {CELL(4, 3, 1), -1, 80},
    {CELL(4, 2, 1), -1, 40},  {CELL(4, 1, 0), -1, 192},  {CELL(3, 1, 0), -1, 128}, {CELL(2, 1, 0), -1, 64},
    {CELL(1, 1, 1), 1, 80},   {CELL(1, 2, 1), 1, 120},   {CELL(1, 3, 1), 1, 160}, {CELL(1, 4, 0), 1, 128},
    {CELL(2, 4, 0), 1, 192},  {CELL(3, 4, 1), -1, 120},  {CELL(3, 3, 1), -1, 80}, {CELL(3, 2, 0), -1, 192},
    {CELL(2, 2, 1), 1, 120},  {CELL(2, 3, 0), 0, 0},
};
