// How a mod's int or float option is edited: slider or number field, its ends, steps and
// display format, and the number stored for what the user entered. Pure: draws nothing.
#pragma once
#include <string>

#include "settings/mod.h"

namespace kestrune {

struct NumberWidget {
    bool slider = false;   // a slider from min to hi; else a number field
    double hi = 0;         // the slider's top (slider_max, else max), or the field's max
    double step = 0;       // the field's step buttons; 0 shows none
    double fast_step = 0;  // the step with Ctrl held
    const char* format = "%d";
    std::string hint;  // "min to max" beside a free-input field, else empty
};

// toggle: the option's free-input switch is on (mod_option_toggle_state).
NumberWidget number_widget(const ModOption& option, bool toggle);

// The number to store for an edited value (an int, or a 32-bit float widened): an int held
// to min and hi; a float put on the step's grid from min (or 0), to nine decimals, then held
// to min and hi.
double number_to_store(const ModOption& option, const NumberWidget& widget, double edited);

}  // namespace kestrune
