// The number widgets of mod options as cases: which widget an option gets with its ends,
// steps, format and hint, and the number stored for what the user entered.
#include "menu/option_numbers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrune {
namespace { namespace QLM_UNIT {

// A limit left out as std::nullopt clears its has_ flag and leaves 0 in the number, so a limit of
// 0 and no limit stay different. The toggle is not part of the option here: the tests hand its
// state to number_widget() directly.
ModOption number(ModOptionType type, std::optional<double> min, std::optional<double> max, double step = 0,
                 std::optional<double> slider_max = std::nullopt) {
    ModOption o;
    o.id = "n";
    o.type = type;
    o.has_min = min.has_value();
    o.min = min.value_or(0);
    o.has_max = max.has_value();
    o.max = max.value_or(0);
    o.step = step;
    o.has_slider_max = slider_max.has_value();
    o.slider_max = slider_max.value_or(0);
    return o;
}

constexpr ModOptionType INT = MOD_OPTION_INT;
constexpr ModOptionType FLOAT = MOD_OPTION_FLOAT;

TEST(OptionNumbers, TheWidgetAnOptionGets) {
    struct Case {
        const char* what;
        ModOption option;
        bool toggle;
        bool slider;
        // A hi of 0 in the rows without a max means that there is no top, and a step of 0 means a
        // field without step buttons.
        double hi, step, fast_step;
        // The hint names the range only when the toggle is on and both ends are known. A min alone
        // gives none.
        std::string format, hint;
    } cases[] = {
        {"both limits: a slider up to slider_max", number(INT, 0, 100, 0, 10), false, true, 10, 1, 100, "%d", ""},
        {"the toggle on: a field without steps up to max", number(INT, 0, 100, 0, 10), true, false, 100, 0, 100, "%d",
         "0 to 100"},
        {"no slider_max: the slider ends at max", number(INT, -5, 5), false, true, 5, 1, 100, "%d", ""},
        {"a min and no max: a field stepping by 1", number(INT, 0, std::nullopt), false, false, 0, 1, 100, "%d", ""},
        {"its own step", number(INT, 0, std::nullopt, 5), false, false, 0, 5, 100, "%d", ""},
        {"a step cut to whole", number(INT, std::nullopt, std::nullopt, 2.7), false, false, 0, 2, 100, "%d", ""},
        {"the toggle on without limits: no hint", number(INT, 0, std::nullopt), true, false, 0, 0, 100, "%d", ""},
        {"float step 0.25: one decimal", number(FLOAT, std::nullopt, std::nullopt, 0.25), false, false, 0, 0.25, 2.5,
         "%.1f", ""},
        {"float step 1: none", number(FLOAT, std::nullopt, std::nullopt, 1), false, false, 0, 1, 10, "%.0f", ""},
        {"float step 0.05: two", number(FLOAT, 0.1, std::nullopt, 0.05), false, false, 0, 0.05, 0.5, "%.2f", ""},
        {"float step 0.005: three", number(FLOAT, std::nullopt, std::nullopt, 0.005), false, false, 0, 0.005, 0.05,
         "%.3f", ""},
        {"float without step: three, no steps", number(FLOAT, std::nullopt, std::nullopt), false, false, 0, 0, 0,
         "%.3f", ""},
        {"float slider", number(FLOAT, 0, 2, 0.1, 1), false, true, 1, 0.1, 1, "%.1f", ""},
        {"float, the toggle on", number(FLOAT, 0.5, 2, 0.1, 1), true, false, 2, 0, 0, "%.1f", "0.5 to 2"},
    };
    for (const Case& c : cases) {
        const NumberWidget w = number_widget(c.option, c.toggle);
        EXPECT_EQ(w.slider, c.slider) << c.what;
        EXPECT_DOUBLE_EQ(w.hi, c.hi) << c.what;
        // The steps listed for sliders are not compared, as only a field has buttons to use them.
        if (!w.slider) {
            EXPECT_DOUBLE_EQ(w.step, c.step) << c.what;
            EXPECT_DOUBLE_EQ(w.fast_step, c.fast_step) << c.what;
        }
        EXPECT_EQ(w.format, c.format) << c.what;
        EXPECT_EQ(w.hint, c.hint) << c.what;
    }
}

TEST(OptionNumbers, TheNumberStoredForAnEditedOne) {
    struct Case {
        const char* what;
        ModOption option;
        bool toggle;
        // Edited values written as double(0.33f) stand for what a float field hands over, which
        // differs slightly from the double 0.33. With a step the rounding removes that difference.
        // Without one it is stored as it is.
        double edited, stored;
    } cases[] = {
        {"an int within its limits", number(INT, 0, 100, 0, 10), false, 7, 7},
        {"typed above max with the toggle on", number(INT, 0, 100, 0, 10), true, 150, 100},
        {"typed below min with the toggle on", number(INT, 0, 100, 0, 10), true, -5, 0},
        {"above slider_max with the toggle off", number(INT, 0, 100, 0, 10), false, 50, 10},
        {"under a min without max", number(INT, 5, std::nullopt), false, 3, 5},
        {"a min cut to whole", number(INT, 2.5, std::nullopt), false, 1, 2},
        {"no max: no top", number(INT, 5, std::nullopt), false, 1000000, 1000000},
        {"float to the step from 0", number(FLOAT, std::nullopt, std::nullopt, 0.25), false, double(0.3f), 0.25},
        {"float rounding half up", number(FLOAT, std::nullopt, std::nullopt, 0.25), false, 0.375, 0.5},
        {"float below 0 rounds away from 0", number(FLOAT, std::nullopt, std::nullopt, 0.25), false, -0.375, -0.5},
        {"float to the step from min", number(FLOAT, 0.1, std::nullopt, 0.05), false, double(0.33f), 0.35},
        {"float on the grid below min: min", number(FLOAT, 0.1, std::nullopt, 0.05), false, double(0.04f), 0.1},
        {"float above max", number(FLOAT, 0, 2, 0.1), true, 2.4, 2},
        {"float slider held to slider_max", number(FLOAT, 0, 2, 0.1, 1), false, 1.5, 1},
        {"float without step: the widened float", number(FLOAT, std::nullopt, std::nullopt), false, double(0.33f),
         double(0.33f)},
    };
    for (const Case& c : cases) {
        const NumberWidget w = number_widget(c.option, c.toggle);
        // The widget is passed along because its upper end depends on the toggle: for the same
        // option 150 is cut to 100 with the toggle on, and 50 to 10 with it off. The comparison is
        // exact, so stepping has to land on the very double that 0.35 is read as.
        EXPECT_EQ(number_to_store(c.option, w, c.edited), c.stored) << c.what;
    }
}

}}  // namespace
}  // namespace kestrune
