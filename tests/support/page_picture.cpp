// The picture host: SDL's software renderer draws Dear ImGui's frames off screen.
#include "support/page_picture.h"

#include <SDL3/SDL.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>

#include <cstring>

#include "menu/ui_style.h"
#include "runtime/textures/png_io.h"

namespace {

// The window's clear colour, which no style colour has.
constexpr uint8_t CLEAR[3] = {255, 0, 255};
// The time each frame stands for: the frames are drawn in a few milliseconds, and at that pace
// a fade such as a modal dialog's dimming of the page would not have begun in the picture.
constexpr float FRAME_SECONDS = 0.1f;

}  // namespace

// Each step that fails sets error_ and returns, which makes ok() false. The members of later steps
// keep their null or false values, and from these the destructor knows what to undo.
PagePicture::PagePicture(int width, int height, float scale) : width_(width), height_(height) {
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        error_ = std::string("SDL_Init: ") + SDL_GetError();
        return;
    }
    window_ = SDL_CreateWindow("pages", width, height, 0);
    renderer_ = window_ != nullptr ? SDL_CreateRenderer(window_, SDL_SOFTWARE_RENDERER) : nullptr;
    if (renderer_ == nullptr) {
        error_ = std::string("window: ") + SDL_GetError();
        return;
    }
    // The context that was current is kept for the destructor to put back. CreateContext does not
    // replace a context already current, so the new one is selected by hand.
    previous_ = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    // Without file names Dear ImGui neither loads nor saves window layouts, so one run can't alter
    // the next one's picture.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().LogFilename = nullptr;
    sdl_backend_ = ImGui_ImplSDL3_InitForSDLRenderer(window_, renderer_);
    renderer_backend_ = sdl_backend_ && ImGui_ImplSDLRenderer3_Init(renderer_);
    if (!renderer_backend_) {
        error_ = "Dear ImGui's SDL back ends did not start";
        return;
    }
    kestrune::apply_ui_style(scale);
}

// The back ends work on the current context, so it is selected first. They end in the reverse
// order of their start, while the renderer and window they use still exist.
PagePicture::~PagePicture() {
    if (context_ != nullptr) {
        ImGui::SetCurrentContext(context_);
        if (renderer_backend_) ImGui_ImplSDLRenderer3_Shutdown();
        if (sdl_backend_) ImGui_ImplSDL3_Shutdown();
        ImGui::DestroyContext(context_);
        ImGui::SetCurrentContext(previous_);
    }
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
}

// Needs a started host, which write checks. The picture is left drawn but not presented, so that
// the caller can still read it.
bool PagePicture::frame(const std::function<void()>& draw) {
    ImGui::SetCurrentContext(context_);
    ImGui_ImplSDLRenderer3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    // The SDL3 back end has just set DeltaTime from the real clock, and NewFrame is about to use
    // it, so the fixed step must go between the two. Three frames stand for 0.3 seconds.
    ImGui::GetIO().DeltaTime = FRAME_SECONDS;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width_), static_cast<float>(height_)));
    ImGui::Begin("##page", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    draw();
    ImGui::End();
    ImGui::Render();
    if (!SDL_SetRenderDrawColor(renderer_, CLEAR[0], CLEAR[1], CLEAR[2], 255) || !SDL_RenderClear(renderer_)) {
        error_ = std::string("clear: ") + SDL_GetError();
        return false;
    }
    ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer_);
    return true;
}

// An error stays in error_, so after one failure each later call returns false at once.
bool PagePicture::write(const std::string& path, const std::function<void()>& draw, int frames) {
    if (!ok()) return false;
    for (int i = 0; i < frames; ++i) {
        if (!frame(draw)) return false;
        // The last frame is not presented here: what the back buffer holds after a present is
        // undefined, so it is read first and presented further down.
        if (i + 1 < frames) SDL_RenderPresent(renderer_);
    }
    SDL_Surface* shot = SDL_RenderReadPixels(renderer_, nullptr);
    // RGBA32 names the order of the bytes in memory, so rgba_ holds R, G, B, A on any host.
    SDL_Surface* rgba = shot != nullptr ? SDL_ConvertSurface(shot, SDL_PIXELFORMAT_RGBA32) : nullptr;
    SDL_DestroySurface(shot);
    if (rgba == nullptr) {
        error_ = std::string("read back: ") + SDL_GetError();
        return false;
    }
    rgba_.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
    // Copied row by row because a surface's pitch may be larger than its width times 4, while
    // rgba_ has no gaps.
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(&rgba_[static_cast<size_t>(y) * rgba->w * 4], static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    }
    char err[256] = "";
    const bool written = png_write_rgba(path.c_str(), rgba_.data(), rgba->w, rgba->h, err, sizeof err) == 1;
    SDL_DestroySurface(rgba);
    SDL_RenderPresent(renderer_);
    if (!written) error_ = std::string("png: ") + err;
    return written;
}

// Alpha is not compared. The result is 0 before the first picture; 0xFF00FF counts the pixels
// still in the clear colour.
int PagePicture::count(uint32_t rgb) const {
    int n = 0;
    for (size_t i = 0; i + 3 < rgba_.size(); i += 4) {
        n += rgba_[i] == ((rgb >> 16) & 0xFF) && rgba_[i + 1] == ((rgb >> 8) & 0xFF) && rgba_[i + 2] == (rgb & 0xFF);
    }
    return n;
}
