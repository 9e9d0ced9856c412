// The headless driver and the recording test-engine hooks: the test program's own, so the
// no-op ones that programs link are left out of it.
#include "support/imgui_driver.h"

#include <imgui_internal.h>

#include <cfloat>
#include <cstdint>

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

bool ImguiDriver::press(std::string_view label) {
    const UiItem* item = last_.find(label);
    if (item == nullptr) return false;
    mouse_move(item->center());
    frame();
    mouse_button(true);
    frame();
    return true;
}

bool ImguiDriver::click(std::string_view label) {
    if (!press(label)) return false;
    release();
    return true;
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
