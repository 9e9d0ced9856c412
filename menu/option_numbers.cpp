// The number widgets' rules, apart from their drawing so they can be checked as cases.
#include "menu/option_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kestrune {
namespace {

// number_widget chooses how an option is edited, and number_to_store turns the edit into the
// stored number using the top end chosen there, so it needs the widget built for the same option
// and switch state. Ints are only held to their range; floats are snapped to the grid first.
constexpr double INT_FAST_STEP = 100;
constexpr double FLOAT_FAST_STEPS = 10;  // a float field's fast step, in steps
// Snapping to the grid leaves binary noise (0.35000000000000003); nine decimals drop it.
constexpr double DECIMALS = 1e9;

const char* float_format(double step) {
    if (step >= 1) return "%.0f";
    if (step >= 0.1) return "%.1f";
    if (step >= 0.01) return "%.2f";
    return "%.3f";
}

}  // namespace

NumberWidget number_widget(const ModOption& option, bool toggle) {
    NumberWidget widget;
    widget.slider = option.has_min && option.has_max && !toggle;
    // With a slider_max of 10 and a max of 100 the slider stops at 10, while the free field
    // accepts up to 100.
    widget.hi = widget.slider && option.has_slider_max ? option.slider_max : option.max;
    if (option.type == MOD_OPTION_INT) {
        widget.format = "%d";
        widget.step = toggle ? 0 : option.step > 0 ? std::trunc(option.step) : 1;
        widget.fast_step = INT_FAST_STEP;
    } else {
        widget.format = float_format(option.step);
        widget.step = toggle ? 0 : std::max(option.step, 0.0);
        widget.fast_step = FLOAT_FAST_STEPS * widget.step;
    }
    if (toggle && option.has_min && option.has_max) {
        char hint[64];
        std::snprintf(hint, sizeof hint, "%g to %g", option.min, option.max);
        widget.hint = hint;
    }
    return widget;
}

double number_to_store(const ModOption& option, const NumberWidget& widget, double edited) {
    double d = edited;
    if (option.type == MOD_OPTION_INT) {
        if (option.has_min && d < option.min) d = std::trunc(option.min);
        if (option.has_max && d > widget.hi) d = std::trunc(widget.hi);
        return d;
    }
    if (option.step > 0) {
        const double base = option.has_min ? option.min : 0;
        // With min 0.1 and step 0.25, an edit of 0.5 is 1.6 steps up, rounds to 2 and gives 0.6.
        d = std::round((d - base) / option.step) * option.step + base;
        d = std::round(d * DECIMALS) / DECIMALS;
    }
    if (option.has_min) d = std::max(d, option.min);
    // Comes after snapping, which can overshoot: with min 0, step 0.6 and top 1, an edit of 1
    // snaps to 1.2 and returns to 1.
    if (option.has_max) d = std::min(d, widget.hi);
    return d;
}

}  // namespace kestrune
