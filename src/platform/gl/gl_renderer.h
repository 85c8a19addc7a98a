#pragma once
// The OpenGL 3.3 core renderer: draws a scene's renderers, lines, particles, labels and the 2D layer
// into its own frame buffer, then shows it on the window (when there is one). Needs a current context.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render.h"

namespace td::gl {

class Renderer {
  public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Bakes the font and paints the sprite atlas on a worker, before there is a context: start-up calls
    // it before opening the window, and Init takes the result.
    void Prepare(const std::string& fontPath);
    // Waits for the font (baking it here unless Prepare did) and lets Draw2D measure text with it. Needs
    // no context, so the scene can be built, its labels measured, while Init compiles the shaders.
    void PrepareText(const std::string& fontPath);
    // Checks the context (3.3 core or better), compiles the shaders, bakes the font (unless Prepare
    // did). On failure `error` holds one sentence for the player.
    bool Init(const std::string& fontPath, std::string& error);
    // Builds the programs the first frame is likely to draw with, each with one empty draw in the state
    // of its pass, so the driver compiles them now rather than in the first frame. `lit`: the level
    // with lights; `direct`: the 3D picture goes straight into the window. Stops as soon as `more`
    // answers false: start-up calls it while the scene is built on a worker, and stops when the
    // scene is ready.
    void WarmPrograms(bool lit, bool direct, const std::function<bool()>& more);
    // Draws one frame of `scene` at the drawable size; `present` copies it to the default frame
    // buffer (a window), otherwise it stays in the renderer's own buffer for ReadPixels.
    void Render(Scene& scene, int width, int height, bool present);
    // Whether frames stay in the renderer's own buffer for ReadPixels (the default). Without it a
    // frame shown on the window is drawn straight into the window, which saves a full-frame copy.
    void SetKeepFrame(bool keep);
    // The last frame as RGBA8, rows top first (needs the frames kept).
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
    // Waits for the GPU (benchmarks time whole frames).
    void Finish();
    std::string glVersion() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace td::gl
