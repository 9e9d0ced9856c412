// A headless Dear ImGui for tests of the pages and menus: a context of its own with the
// default font, a fixed display size and no renderer; frames run by NewFrame and Render with
// mouse and key input injected between them; and a record of what each frame showed, its
// widgets (through Dear ImGui's test-engine hooks) and its text (through its log).
//
//   ImguiDriver ui([&] { ImGui::Checkbox("Mute", &mute); });
//   ui.frame();
//   ASSERT_TRUE(ui.click("Mute"));
//   EXPECT_TRUE(ui.last().find("Mute")->checked);
#pragma once
#include <imgui.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One widget of a frame, as Dear ImGui registered it.
struct UiItem {
    ImGuiID id = 0;
    ImGuiID seed = 0;   // the ID stack's top where it was made: id is the hash of its label from here
    std::string label;  // as the widget was given it, "##" and what follows included; empty
                        // for a widget that does not tell it (a combo)
    bool disabled = false;
    bool checked = false;  // a ticked checkbox or menu item, the chosen radio button (a
                           // selectable's selection is only a colour: it is not reported)
    ImVec2 min, max;       // on the display

    ImVec2 center() const { return ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2); }
};

// Text drawn in one colour on one line, rebuilt from the frame's glyphs: a gap where no glyph
// is drawn reads as blanks, as many as spaces would fill it (at least one).
struct UiTextRun {
    std::string text;
    ImU32 color = 0;
    ImVec2 min, max;  // on the display

    ImVec2 center() const { return ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2); }
};

// A corner of a shape (not text) the frame drew.
struct UiShapePoint {
    ImVec2 pos;
    ImU32 color = 0;
};

// What one frame showed.
struct UiFrame {
    std::vector<UiItem> items;  // every item with an ID that was not clipped, in drawing order
    // The text drawn, as Dear ImGui's log writes it: a line per row (each ending in a line
    // feed), the pieces of a row split by a blank; a button as "[ Label ]", a checkbox as
    // "[x] Label" or "[ ] Label", a radio button as "(x) Label" or "( ) Label", a table row as
    // "| a | b |". The lines follow the drawing order: a combo's list comes before its preview.
    std::string text;
    bool item_active = false;  // a widget was held (a slider dragged, a field typed into) at the end
    // The text as drawn, in drawing order, with its colours; a glyph drawn only in part (cut by
    // its frame) is left out. Read from the font atlas after the frame, so a frame that first
    // drew a size of the font may miss what it drew before that.
    std::vector<UiTextRun> runs;
    std::vector<UiShapePoint> shapes;

    // The first item with exactly this label, or made with it (so a combo is found by its
    // label too); nullptr when there is none.
    const UiItem* find(std::string_view label) const;
    std::vector<const UiItem*> find_all(std::string_view label) const;
    // The first item with this label drawn after the given item of this frame (none for
    // nullptr), or nullptr.
    const UiItem* find_after(const UiItem* item, std::string_view label) const;
    // The first run that holds the needle, or nullptr.
    const UiTextRun* run_of(std::string_view needle) const;
    // The first run drawn after the run `after` (from the first run for nullptr) with which text
    // begins: text wrapped over several lines (a long path) is a run a line. nullptr when none.
    const UiTextRun* run_beginning(std::string_view text, const UiTextRun* after = nullptr) const;
    bool shows(std::string_view needle) const { return text.find(needle) != std::string::npos; }
    // The colour of the first run that holds the needle, or 0 when none does.
    ImU32 color_of(std::string_view needle) const;
    // Whether a shape of this colour (a frame's fill, not text) lies within the item.
    bool fills(const UiItem& item, ImU32 color) const;
};

struct UiRecording;

// Its context is the current one from its construction on (so ImGui::GetIO and GetStyle, or
// apply_ui_style, set it up between frames) and each frame makes it current again.
class ImguiDriver {
  public:
    // draw is what every frame draws; the display size is fixed for the driver's life.
    explicit ImguiDriver(std::function<void()> draw = {}, ImVec2 display = ImVec2(1280, 800));
    ~ImguiDriver();
    ImguiDriver(const ImguiDriver&) = delete;
    ImguiDriver& operator=(const ImguiDriver&) = delete;

    std::function<void()> draw;
    // true: draw runs inside a borderless window that covers the display; false: draw opens
    // its own windows (a menu shell, a launcher page loop).
    bool in_window = true;

    // One frame: the input queued since the last, NewFrame, draw, Render.
    const UiFrame& frame();
    const UiFrame& frames(int count);
    const UiFrame& last() const { return last_; }

    // Input for the next frame. Dear ImGui takes one change of each button or key per frame,
    // so a press and its release need a frame each.
    void mouse_move(ImVec2 pos);
    void mouse_button(bool down);
    void key(ImGuiKey key, bool down);
    void type(const char* utf8);
    ImVec2 mouse() const { return mouse_; }

    // The item of the last frame with this label: a frame with the mouse over it, then a frame
    // pressing it (press), and one more releasing it (click). False when the last frame did not
    // show the item; then no frame runs.
    [[nodiscard]] bool press(std::string_view label);
    [[nodiscard]] bool click(std::string_view label);
    // The same for an item of the last frame; false for nullptr.
    [[nodiscard]] bool press(const UiItem* item);
    [[nodiscard]] bool click(const UiItem* item);
    // Rests the mouse on a point for a second, long enough for a tooltip: the last frame.
    const UiFrame& hover(ImVec2 pos);
    // Releases the mouse button: one frame.
    const UiFrame& release();
    // A key down for a frame, then up for a frame.
    const UiFrame& tap(ImGuiKey key);

  private:
    ImGuiContext* context_ = nullptr;
    ImGuiContext* previous_ = nullptr;
    ImVec2 display_;
    ImVec2 mouse_;
    std::unique_ptr<UiRecording> recording_;  // what the test-engine hooks gather during a frame
    UiFrame last_;
};
