// The headless driver and the recording test-engine hooks: the test program's own, so the
// no-op ones that programs link are left out of it.
#include "support/imgui_driver.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>

// What the hooks gather while a frame is drawn.
struct UiRecording {
    UiFrame frame;
    size_t added_log_size = 0;  // the log's length when the last item was added
};

namespace {

UiRecording* recording_of(ImGuiContext* ctx) { return static_cast<UiRecording*>(ctx->TestEngine); }

// A window registers itself as an item, and so does its title bar; neither is a widget.
bool is_window(ImGuiContext* ctx, ImGuiID id) {
    return ctx->WindowsById.GetVoidPtr(id) != nullptr ||
           (ctx->CurrentWindow != nullptr && ctx->CurrentWindow->MoveId == id);
}

// A radio button writes "(x)" to the log just before its label when it is the chosen one.
bool logged_as_chosen(const ImGuiContext* ctx, size_t from) {
    std::string_view logged(ctx->LogBuffer.c_str(), static_cast<size_t>(ctx->LogBuffer.size()));
    if (from > logged.size()) return false;
    logged.remove_prefix(from);
    const size_t start = logged.find_first_not_of(" \n");
    return start != std::string_view::npos && logged.substr(start).starts_with("(x)");
}

// Hands every font texture that Dear ImGui asks for to a renderer that does not exist.
void serve_textures(const ImDrawData* draw_data) {
    if (draw_data->Textures == nullptr) return;
    for (ImTextureData* texture : *draw_data->Textures) {
        switch (texture->Status) {
            case ImTextureStatus_WantCreate:
                texture->SetTexID(static_cast<ImTextureID>(texture->UniqueID) + 1);
                texture->SetStatus(ImTextureStatus_OK);
                break;
            case ImTextureStatus_WantUpdates:
                texture->SetStatus(ImTextureStatus_OK);
                break;
            case ImTextureStatus_WantDestroy:
                texture->SetTexID(ImTextureID_Invalid);
                texture->SetStatus(ImTextureStatus_Destroyed);
                break;
            default:
                break;
        }
    }
}

// A glyph of the font atlas by its texture corners, and the baked size it belongs to.
struct AtlasGlyph {
    const ImFontGlyph* glyph;
    const ImFontBaked* baked;
};
using GlyphCorners = std::tuple<float, float, float, float>;

std::map<GlyphCorners, AtlasGlyph> atlas_glyphs() {
    std::map<GlyphCorners, AtlasGlyph> glyphs;
    const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (atlas->Builder == nullptr) return glyphs;
    const ImStableVector<ImFontBaked, 32>& pool = atlas->Builder->BakedPool;
    for (int i = 0; i < pool.Size; ++i) {
        for (const ImFontGlyph& glyph : pool[i].Glyphs) {
            if (glyph.Visible) glyphs[{glyph.U0, glyph.V0, glyph.U1, glyph.V1}] = {&glyph, &pool[i]};
        }
    }
    return glyphs;
}

struct DrawnGlyph {
    ImVec2 min, max;
    ImU32 color;
    AtlasGlyph at;
};

// Glyphs one after the other on a line in one colour make one run; the room between them is
// filled with blanks.
void add_to_runs(std::vector<UiTextRun>& runs, const DrawnGlyph& drawn, float& pen_end, float& line_top) {
    const ImFontGlyph& glyph = *drawn.at.glyph;
    const float glyph_width = glyph.X1 - glyph.X0;
    const float scale = glyph_width > 0 ? (drawn.max.x - drawn.min.x) / glyph_width : 1.0f;
    const float pen = drawn.min.x - glyph.X0 * scale;
    const float top = drawn.min.y - glyph.Y0 * scale;
    const ImFontBaked& baked = *drawn.at.baked;
    const float space =
        scale * (baked.IndexAdvanceX.Size > ' ' ? baked.IndexAdvanceX[' '] : baked.FallbackAdvanceX);
    const bool joins = !runs.empty() && runs.back().color == drawn.color && std::fabs(top - line_top) < 0.5f &&
                       pen >= pen_end - 0.5f;
    if (!joins) {
        runs.push_back({std::string(), drawn.color, drawn.min, drawn.max});
    } else {
        UiTextRun& run = runs.back();
        const float gap = pen - pen_end;
        if (gap > 0.5f) run.text.append(static_cast<size_t>(std::max(1L, std::lround(gap / space))), ' ');
        run.min = ImMin(run.min, drawn.min);
        run.max = ImMax(run.max, drawn.max);
    }
    char utf8[5];
    runs.back().text.append(utf8, static_cast<size_t>(ImTextCharToUtf8(utf8, glyph.Codepoint)));
    pen_end = pen + glyph.AdvanceX * scale;
    line_top = top;
}

bool is_quad(const ImDrawIdx* idx) {
    return idx[1] == idx[0] + 1 && idx[2] == idx[0] + 2 && idx[3] == idx[0] && idx[4] == idx[0] + 2 &&
           idx[5] == idx[0] + 3;
}

// The frame's glyphs (quads textured with a glyph of the atlas) become text runs, the corners of
// every other triangle shape points.
void read_draw_data(const ImDrawData* draw_data, UiFrame& frame) {
    const std::map<GlyphCorners, AtlasGlyph> glyphs = atlas_glyphs();
    float pen_end = 0, line_top = 0;
    for (const ImDrawList* list : draw_data->CmdLists) {
        const ImDrawIdx* idx = list->IdxBuffer.Data;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback != nullptr) continue;
            const ImDrawVert* vtx = list->VtxBuffer.Data + cmd.VtxOffset;
            const unsigned end = cmd.IdxOffset + cmd.ElemCount;
            for (unsigned i = cmd.IdxOffset; i + 3 <= end;) {
                if (i + 6 <= end && is_quad(idx + i)) {
                    const ImDrawVert& a = vtx[idx[i]];
                    const ImDrawVert& c = vtx[idx[i + 2]];
                    const auto glyph = glyphs.find({a.uv.x, a.uv.y, c.uv.x, c.uv.y});
                    if (glyph != glyphs.end()) {
                        add_to_runs(frame.runs, {a.pos, c.pos, a.col, glyph->second}, pen_end, line_top);
                        i += 6;
                        continue;
                    }
                }
                for (unsigned k = i; k < i + 3; ++k) frame.shapes.push_back({vtx[idx[k]].pos, vtx[idx[k]].col});
                i += 3;
            }
        }
    }
}

}  // namespace

// Every item with an ID is recorded when it is added, unless it falls outside its window's
// clipping (then Dear ImGui skips it); widgets that report themselves add their label and state.
void ImGuiTestEngineHook_ItemAdd(ImGuiContext* ctx, ImGuiID id, const ImRect& bb, const ImGuiLastItemData* data) {
    UiRecording* rec = recording_of(ctx);
    ImGuiWindow* window = ctx->CurrentWindow;
    // The implicit "Debug##Default" window holds only its own title bar's buttons.
    if (rec == nullptr || window == nullptr || window->IsFallbackWindow || is_window(ctx, id) ||
        !bb.Overlaps(window->ClipRect)) {
        return;
    }
    rec->added_log_size = static_cast<size_t>(ctx->LogBuffer.size());
    std::vector<UiItem>& items = rec->frame.items;
    if (items.empty() || items.back().id != id) items.emplace_back();
    UiItem& item = items.back();
    item.id = id;
    item.seed = window->IDStack.back();
    item.disabled = ((data != nullptr ? data->ItemFlags : ctx->CurrentItemFlags) & ImGuiItemFlags_Disabled) != 0;
    item.min = bb.Min;
    item.max = bb.Max;
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext* ctx, ImGuiID id, const char* label, ImGuiItemStatusFlags flags) {
    UiRecording* rec = recording_of(ctx);
    if (rec == nullptr || is_window(ctx, id)) return;
    UiItem* item = nullptr;
    for (auto it = rec->frame.items.rbegin(); it != rec->frame.items.rend() && item == nullptr; ++it) {
        if (it->id == id) item = &*it;
    }
    if (item == nullptr) return;
    item->label = label != nullptr ? label : "";
    const bool last_added = item == &rec->frame.items.back();
    item->checked =
        (flags & ImGuiItemStatusFlags_Checked) != 0 || (last_added && logged_as_chosen(ctx, rec->added_log_size));
}

void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) { return nullptr; }

namespace {

bool made_with(const UiItem& item, std::string_view label) {
    return item.label == label || (!label.empty() && ImHashStr(label.data(), label.size(), item.seed) == item.id);
}

}  // namespace

const UiItem* UiFrame::find_after(const UiItem* item, std::string_view label) const {
    if (item == nullptr) return nullptr;
    for (auto it = items.begin() + (item - items.data()) + 1; it < items.end(); ++it) {
        if (made_with(*it, label)) return &*it;
    }
    return nullptr;
}

const UiTextRun* UiFrame::run_of(std::string_view needle) const {
    for (const UiTextRun& run : runs) {
        if (run.text.find(needle) != std::string::npos) return &run;
    }
    return nullptr;
}

const UiTextRun* UiFrame::run_beginning(std::string_view text, const UiTextRun* after) const {
    for (size_t i = after != nullptr ? static_cast<size_t>(after - runs.data()) + 1 : 0; i < runs.size(); ++i) {
        const std::string& piece = runs[i].text;
        if (!piece.empty() && text.substr(0, piece.size()) == piece) return &runs[i];
    }
    return nullptr;
}

ImU32 UiFrame::color_of(std::string_view needle) const {
    const UiTextRun* run = run_of(needle);
    return run != nullptr ? run->color : 0;
}

bool UiFrame::fills(const UiItem& item, ImU32 color) const {
    for (const UiShapePoint& point : shapes) {
        if (point.color == color && point.pos.x >= item.min.x && point.pos.x <= item.max.x &&
            point.pos.y >= item.min.y && point.pos.y <= item.max.y) {
            return true;
        }
    }
    return false;
}

const UiItem* UiFrame::find(std::string_view label) const {
    for (const UiItem& item : items) {
        if (made_with(item, label)) return &item;
    }
    return nullptr;
}

std::vector<const UiItem*> UiFrame::find_all(std::string_view label) const {
    std::vector<const UiItem*> found;
    for (const UiItem& item : items) {
        if (made_with(item, label)) found.push_back(&item);
    }
    return found;
}

ImguiDriver::ImguiDriver(std::function<void()> draw_fn, ImVec2 display)
    : draw(std::move(draw_fn)),
      display_(display),
      mouse_(-FLT_MAX, -FLT_MAX),
      recording_(std::make_unique<UiRecording>()) {
    previous_ = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    // CreateContext leaves a context that was current before it current.
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = display_;
    io.DeltaTime = 1.0f / 60.0f;
    // The font atlas makes its textures on demand and this driver answers their requests.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures | ImGuiBackendFlags_HasGamepad;
    context_->TestEngine = recording_.get();
    context_->TestEngineHookItems = true;
}

ImguiDriver::~ImguiDriver() {
    ImGui::DestroyContext(context_);
    ImGui::SetCurrentContext(previous_);
}

const UiFrame& ImguiDriver::frame() {
    ImGui::SetCurrentContext(context_);
    *recording_ = UiRecording();
    ImGui::NewFrame();
    // Tree nodes stay as the user left them (the log would open them), and clipped widgets
    // stay clipped, so the text is what the frame shows.
    ImGui::LogToBuffer(0);
    context_->ItemUnclipByLog = false;
    if (in_window) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(display_);
        ImGui::Begin("##driver", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBringToFrontOnFocus);
    }
    if (draw) draw();
    if (in_window) ImGui::End();
    UiFrame& recorded = recording_->frame;
    recorded.item_active = ImGui::IsAnyItemActive();
    recorded.text.assign(context_->LogBuffer.c_str(), static_cast<size_t>(context_->LogBuffer.size()));
    if (!recorded.text.empty() && recorded.text.back() != '\n') recorded.text += '\n';
    ImGui::LogFinish();
    ImGui::Render();
    read_draw_data(ImGui::GetDrawData(), recorded);
    serve_textures(ImGui::GetDrawData());
    last_ = std::move(recorded);
    *recording_ = UiRecording();
    return last_;
}

const UiFrame& ImguiDriver::frames(int count) {
    for (int i = 0; i < count; ++i) frame();
    return last_;
}

void ImguiDriver::mouse_move(ImVec2 pos) {
    mouse_ = pos;
    context_->IO.AddMousePosEvent(pos.x, pos.y);
}

void ImguiDriver::mouse_button(bool down) { context_->IO.AddMouseButtonEvent(ImGuiMouseButton_Left, down); }

void ImguiDriver::key(ImGuiKey key, bool down) { context_->IO.AddKeyEvent(key, down); }

void ImguiDriver::type(const char* utf8) { context_->IO.AddInputCharactersUTF8(utf8); }

bool ImguiDriver::press(std::string_view label) { return press(last_.find(label)); }

bool ImguiDriver::press(const UiItem* item) {
    if (item == nullptr) return false;
    mouse_move(item->center());  // before the frame that replaces the item
    frame();
    mouse_button(true);
    frame();
    return true;
}

bool ImguiDriver::click(std::string_view label) { return click(last_.find(label)); }

bool ImguiDriver::click(const UiItem* item) {
    if (!press(item)) return false;
    release();
    return true;
}

const UiFrame& ImguiDriver::hover(ImVec2 pos) {
    mouse_move(pos);
    return frames(60);
}

const UiFrame& ImguiDriver::release() {
    mouse_button(false);
    return frame();
}

const UiFrame& ImguiDriver::tap(ImGuiKey key_id) {
    key(key_id, true);
    frame();
    key(key_id, false);
    return frame();
}
