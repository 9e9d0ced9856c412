/*
 * Builds one set of test key grids for every page of the on-screen keyboard. The struct is zeroed
 * first, so a skipped cell stays empty, and the control keys are written after the character keys.
 */
#include "support/keyboard_grids.h"

#include <cstring>
#include <initializer_list>

#include "src/screens/keyboard.h"

namespace {

bool empty_cell(int32_t page, int32_t row, int32_t column) {
    if (page == 0) return (row == 0 && (column == 6 || column == 8)) || (row == 2 && (column == 6 || column == 8 || column == 14));
    if (page == 2) return (row == 5 && column >= 1 && column <= 4) || (row == 6 && column <= 9);
    return false;
}

} // namespace

void keyboard_grids_fill(keyboard_grids* grids) {
    memset(grids, 0, sizeof *grids);
    for (int32_t p = 0; p < KEYBOARD_PAGES; p++) {
        auto& page = grids->cells[p];
        for (int32_t row = 0; row < KEYBOARD_ROWS; row++)
            for (int32_t column = 0; column < KEYBOARD_COLUMNS; column++) {
                if (empty_cell(p, row, column) || (column >= 10 && row >= 3)) continue;
                // On page 1, column 4 of row 0 wraps to code 4 + 5 % 5 = 4; row 6, column 9 gives
                // 119, the highest code, which fits the byte.
                const int32_t code = row == 0 && column < 5 ? 4 + (column + p) % 5 : 20 + row * 15 + column;
                page[row][column] = {1, (uint8_t)code};
            }
        for (int32_t row : {4, 5}) {
            page[row][10] = {1, 0};
            // A negative value leads back to the key's first cell: column 13 holds -3, and 13 - 3
            // = 10.
            for (int8_t n = 1; n <= 4; n++) page[row][10 + n] = {(int8_t)-n, 0};
        }
        page[6][10] = {1, 0};
        page[6][11] = {1, 0};
        page[6][12] = {-1, 0};
        page[6][13] = {1, 0};
        page[6][14] = {-1, 0};
    }
}
